// The SIP line's registration against a registrar of the tests' own on
// loopback: real REGISTERs on real UDP sockets, the line's standing as the
// service hears it.

#include "RegistrarStandIn.h"
#include "SipLineFixture.h"

#include "tests/support/Programs.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zolt::telephony;
using namespace std::chrono_literals;
using zolt::test::RegistrarStandIn;
using zolt::test::SipLine;
using zolt::test::waitUntil;

namespace {

// A registrar that bans addresses guessing passwords sees one try with the
// credentials per wait, the waits growing; the owner hears of each new wait,
// and of the registration once the registrar takes the credentials.
TEST_F(SipLine, ARefusedRegistrationIsToldWithEachLongerWaitAndTriedAgainAfterIt) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    config.account = QStringLiteral("100");
    config.password = QStringLiteral("a wrong one");
    config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
    config.registerRetryMs = 300;
    open();
    ASSERT_TRUE(waitUntil([&] { return registrar.withCredentials() >= 3; }, 20s))
        << registrar.registers().size();

    // The registrar now takes the password: the next try registers.
    registrar.setPassword("a wrong one");
    ASSERT_TRUE(waitUntil(
        [&] {
            return events->has(QStringLiteral("Registration: Registration at sip:127.0.0.1:%1 as "
                                              "sip:100@127.0.0.1: registered")
                                   .arg(registrar.port()));
        },
        20s))
        << trace().toStdString();
    const auto& got = registrar.registers();
    ASSERT_GE(got.size(), 8u);
    // Each try: a REGISTER without credentials for the challenge, then one with them.
    qint64 lastTry = -1;
    int tries = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].credentials, i % 2 == 1) << got[i].text.constData();
        if (!got[i].credentials)
            continue;
        if (lastTry >= 0) {
            // 300 ms, 600 ms, 1200 ms: never sooner (the timer is on another clock: 20 ms slack).
            EXPECT_GE(got[i].atMs - lastTry, (300 << (tries - 1)) - 20) << "try " << tries;
        }
        lastTry = got[i].atMs;
        ++tries;
    }
    EXPECT_EQ(tries, 4);
    EXPECT_TRUE(got.back().accepted);
    // Each refusal told with the wait it starts, then the registration.
    QStringList told;
    const char* waits[] = {"0.3 s", "0.6 s", "1.2 s"};
    for (const char* wait : waits)
        told << QStringLiteral(
                    "Registration trouble: Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: the "
                    "registrar refused the account or its password (401 Unauthorized); tried again "
                    "after %2, waiting longer after each refusal")
                    .arg(registrar.port())
                    .arg(QLatin1String(wait));
    told << QStringLiteral("Registration: Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: registered")
                .arg(registrar.port());
    EXPECT_EQ(events->events, told);
}

// Refused while registered (the password changed at the provider): the
// refused credentials go out once, and no unregistration repeats them.
TEST_F(SipLine, ARefusalWhileRegisteredSendsTheCredentialsOnce) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    // Renewed every second, 2 s before the binding lapses.
    registrar.grant(3);
    config.renewFloorMs = 900;
    config.account = QStringLiteral("100");
    config.password = QStringLiteral("the right one");
    config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
    config.registerRetryMs = 600000;
    open();
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration: ")) == 1; }, 20s))
        << trace().toStdString();
    registrar.setPassword("changed at the provider");
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration trouble: ")) == 1; }, 20s))
        << trace().toStdString();
    ASSERT_TRUE(registrar.flush());
    const auto& got = registrar.registers();
    const auto lastAccepted =
        std::find_if(got.rbegin(), got.rend(), [](const auto& r) { return r.accepted; }).base();
    ASSERT_NE(lastAccepted, got.begin());
    const auto refused = std::count_if(lastAccepted, got.end(), [](const auto& r) { return r.credentials; });
    EXPECT_EQ(refused, 1) << got.back().text.constData();
    for (const auto& r : got)
        EXPECT_FALSE(r.unregisters) << r.text.constData();
}

struct Bindings {
    const char* name;
    // Other bindings the 200 lists; PORT stands for the line's port, OTHER for another.
    const char* others;
    bool listOwn;
    const char* expiresHeader;
    const char* ownScheme;
    // The registrar's Via says it saw the line at 198.51.100.9:40000.
    bool seen;
};

// The registrar's 200 lists every binding of the account: the line renews
// by its own, never by another device's; when none is its own (a registrar
// behind NAT lists it by the address it saw), by the shortest time the
// answer grants. Its own binding holds for 5 s: renewed 2 s before it lapses.
TEST_F(SipLine, RenewsByItsOwnBindingNotByAnotherDevicesOfTheAccount) {
    const char* otherDevices =
        "<sip:100@192.0.2.7:PORT>;expires=3000, <sip:100@127.0.0.1:OTHER>;expires=3000, "
        "<sip:100@127.0.0.1:PORT;transport=tcp>;expires=3000";
    const Bindings cases[] = {
        {"its own listed after other devices'", otherDevices, true, "", "", false},
        {"its own not listed: the Expires header field", otherDevices, false, "5", "", false},
        {"its own written by the address the registrar saw, no Expires header field",
         "<sip:100@198.51.100.9:40000>;expires=5", false, "", "", false},
        {"its own listed by the address the registrar says it saw, another device's shorter",
         "<sip:100@192.0.2.7:PORT>;expires=2, <sip:100@198.51.100.9:40000>;expires=5", false, "", "", true},
        {"the shortest time listed, below the Expires header field's",
         "<sip:100@192.0.2.7:PORT>;expires=3000, <sip:100@198.51.100.9:40000>;expires=5", false, "3000", "",
         false},
        {"its own written with the scheme in capitals, another device's shorter",
         "<sip:100@192.0.2.7:PORT>;expires=2", true, "", "SIP", false},
    };
    for (const Bindings& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrarStandIn registrar("100", "the right one");
        ASSERT_TRUE(registrar.bind());
        registrar.grant(5);
        const quint16 otherPort = config.listenPort == 5999 ? 5998 : 5999;
        registrar.listBindings(QByteArray(c.others)
                                   .replace("PORT", QByteArray::number(config.listenPort))
                                   .replace("OTHER", QByteArray::number(otherPort)),
                               c.listOwn, c.expiresHeader);
        registrar.writeOwnScheme(c.ownScheme);
        if (c.seen)
            registrar.seeLineAt("198.51.100.9", 40000);
        // Below the grants here.
        config.renewFloorMs = 1000;
        config.account = QStringLiteral("100");
        config.password = QStringLiteral("the right one");
        config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
        open();
        const auto accepted = [&] {
            std::vector<RegistrarStandIn::Register> got;
            for (const auto& r : registrar.registers()) {
                if (r.accepted)
                    got.push_back(r);
            }
            return got;
        };
        ASSERT_TRUE(waitUntil([&] { return accepted().size() >= 2; }, 20s)) << registrar.registers().size();
        // The renewal's try starts (its REGISTER without credentials) after
        // 3 s, before the binding runs out.
        const auto& got = registrar.registers();
        const auto first = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.accepted; });
        ASSERT_NE(first + 1, got.end());
        const qint64 renewedAfter = (first + 1)->atMs - first->atMs;
        EXPECT_FALSE((first + 1)->credentials);
        EXPECT_GE(renewedAfter, 3000 - 20);
        EXPECT_LT(renewedAfter, 5000);
        EXPECT_EQ(events->count(QStringLiteral("Registration trouble: ")), 0) << trace().toStdString();
        tapi.reset();
        events.reset();
    }
}

// The account of the stand-in registrars below.
void registerWith(sip::SipConfig& config, const RegistrarStandIn& registrar) {
    config.account = QStringLiteral("100");
    config.password = QStringLiteral("the right one");
    config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
}

QString standing(const RegistrarStandIn& registrar, const char* text) {
    return QStringLiteral("Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: ").arg(registrar.port()) +
           QLatin1String(text);
}

// A registrar's answer to a line with the floors it has outside the tests.
struct Grant {
    const char* name;
    const char* ownExpires; // the Contact's expires of the line's own binding
    const char* others;     // other bindings listed before it
    bool listOwn;
    // The registrar's Via says it saw the line at 198.51.100.9:40000.
    bool seen;
    const char* told; // the event the line's holder hears
};

// A grant the line does not renew in time (below 5 s) is a trouble, told
// once, and the line renews it no sooner than 20 s: not flooded. Its own
// binding listed where the registrar says it saw the line is told from
// another device's; a time beyond 32 bits is read whole (more than was asked
// counts as what was asked), an unreadable one as what was asked.
TEST_F(SipLine, AGrantTooShortToKeepIsATroubleAndNotRenewedWithinSeconds) {
    const char* tooShort1 =
        "Registration trouble: Registration at sip:127.0.0.1:PORT as sip:100@127.0.0.1: the "
        "registrar granted the line 1 s only, too short to keep (5 s at least), so calls "
        "may not reach it; renewed every 20 s";
    const char* tooShort4 =
        "Registration trouble: Registration at sip:127.0.0.1:PORT as sip:100@127.0.0.1: the "
        "registrar granted the line 4 s only, too short to keep (5 s at least), so calls "
        "may not reach it; renewed every 20 s";
    const char* registered =
        "Registration: Registration at sip:127.0.0.1:PORT as sip:100@127.0.0.1: registered";
    const Grant cases[] = {
        {"its own binding granted 1 s", "1", "", true, false, tooShort1},
        {"its own binding granted 4 s", "4", "", true, false, tooShort4},
        {"another device's binding at 1 s beside its own under the address the registrar says it saw", "",
         "<sip:100@192.0.2.7:5070>;expires=1, <sip:100@198.51.100.9:40000>;expires=3600", false, true,
         registered},
        {"another device's binding at 1 s beside one the line cannot tell for its own", "",
         "<sip:100@192.0.2.7:5070>;expires=1, <sip:100@198.51.100.9:40000>;expires=3600", false, false,
         tooShort1},
        {"2^32 + 1 s", "4294967297", "", true, false, registered},
        {"2^32 + 5 s", "4294967301", "", true, false, registered},
        {"beyond 64 bits", "184467440737095516170", "", true, false, registered},
        {"unreadable", "abc", "", true, false, registered},
        {"negative", "-5", "", true, false, registered},
    };
    for (const Grant& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrarStandIn registrar("100", "the right one");
        ASSERT_TRUE(registrar.bind());
        registrar.grant(QByteArray(c.ownExpires));
        registrar.listBindings(c.others, c.listOwn);
        if (c.seen)
            registrar.seeLineAt("198.51.100.9", 40000);
        registerWith(config, registrar);
        open();
        ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration")) > 0; }, 20s))
            << trace().toStdString();
        const size_t tried = registrar.registers().size();
        EXPECT_FALSE(waitUntil([&] { return registrar.registers().size() > tried; }, 3s))
            << registrar.registers().back().text.constData();
        const QString told =
            QString::fromLatin1(c.told).replace(QStringLiteral("PORT"), QString::number(registrar.port()));
        EXPECT_EQ(trace().toStdString(), told.toStdString());
        // The desktop's status line says why while the line is open.
        EXPECT_EQ(tapi->RegistrationTrouble().isEmpty(), c.told == registered);
        tapi.reset();
        events.reset();
    }
}

// Grants providers give to keep a NAT binding open, and below: with the
// floors it has outside the tests, the line renews each before the
// registrar's binding lapses, with time for the challenge, and stands as
// registered throughout.
TEST_F(SipLine, RenewsAShortGrantBeforeTheBindingLapses) {
    for (const int grant : {5, 12, 20}) {
        SCOPED_TRACE(grant);
        RegistrarStandIn registrar("100", "the right one");
        ASSERT_TRUE(registrar.bind());
        registrar.grant(grant);
        registerWith(config, registrar);
        open();
        const auto accepted = [&] {
            std::vector<RegistrarStandIn::Register> got;
            std::copy_if(registrar.registers().begin(), registrar.registers().end(), std::back_inserter(got),
                         [](const auto& r) { return r.accepted; });
            return got;
        };
        ASSERT_TRUE(waitUntil([&] { return accepted().size() >= 2; }, std::chrono::seconds(grant + 20)))
            << registrar.registers().size();
        const auto got = accepted();
        // The registrar had the renewal before its binding ran out, the
        // renewal's try starting at least a second and a half before.
        const qint64 lapse = got[0].atMs + grant * 1000;
        EXPECT_LT(got[1].atMs, lapse);
        const auto renewal = std::find_if(registrar.registers().begin(), registrar.registers().end(),
                                          [&](const auto& r) { return r.atMs > got[0].atMs; });
        ASSERT_NE(renewal, registrar.registers().end());
        EXPECT_LE(renewal->atMs, lapse - 1500);
        // No sooner than the floor of 3 s.
        EXPECT_GE(renewal->atMs - got[0].atMs, 3000 - 20);
        EXPECT_EQ(trace().toStdString(),
                  ("Registration: " + standing(registrar, "registered")).toStdString());
        EXPECT_TRUE(tapi->RegistrationTrouble().isEmpty());
        tapi.reset();
        events.reset();
    }
}

// With the floors shortened, a grant too short to keep is renewed at the
// longer wait, no sooner, and said once as a trouble.
TEST_F(SipLine, RenewsAGrantTooShortToKeepAtTheLongerWaitAndSaysSoOnce) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    registrar.grant(1);
    registerWith(config, registrar);
    config.renewFloorMs = 1000;
    config.shortGrantRenewMs = 1500;
    open();
    const auto accepted = [&] {
        std::vector<RegistrarStandIn::Register> got;
        std::copy_if(registrar.registers().begin(), registrar.registers().end(), std::back_inserter(got),
                     [](const auto& r) { return r.accepted; });
        return got;
    };
    ASSERT_TRUE(waitUntil([&] { return accepted().size() >= 3; }, 20s)) << registrar.registers().size();
    const auto& got = registrar.registers();
    for (size_t i = 1; i < got.size(); ++i) {
        // A renewal starts with a REGISTER without credentials (20 ms slack: another clock).
        if (!got[i].credentials) {
            EXPECT_GE(got[i].atMs - got[i - 1].atMs, 1500 - 20) << i;
        }
    }
    EXPECT_EQ(
        trace().toStdString(),
        ("Registration trouble: " +
         standing(registrar, "the registrar granted the line 1 s only, too short to keep (3 s at least), "
                             "so calls may not reach it; renewed every 1.5 s"))
            .toStdString());
    EXPECT_FALSE(tapi->RegistrationTrouble().isEmpty());
}

// A 200 that grants the line's binding no time registers nothing: the owner
// hears why, and the line tries again as after any failure.
TEST_F(SipLine, ABindingGrantedNoTimeIsNoRegistration) {
    struct Case {
        const char* name;
        const char* ownExpires;
        const char* others;
        bool listOwn;
        const char* expiresHeader;
    };
    const Case cases[] = {
        {"its own binding granted 0 s", "0", "", true, ""},
        {"no Contact, Expires 0", "", "", false, "0"},
        {"every binding listed granted 0 s", "", "<sip:100@198.51.100.9:40000>;expires=0", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegistrarStandIn registrar("100", "the right one");
        ASSERT_TRUE(registrar.bind());
        registrar.grant(QByteArray(c.ownExpires));
        registrar.listBindings(c.others, c.listOwn, c.expiresHeader);
        registerWith(config, registrar);
        config.registerRetryMs = 300;
        open();
        // Granted, and tried again.
        ASSERT_TRUE(waitUntil([&] { return registrar.withCredentials() >= 2; }, 20s))
            << registrar.registers().size() << trace().toStdString();
        const QString told =
            QStringLiteral("Registration trouble: ") +
            standing(registrar,
                     "the registrar answered 200 OK but granted the line no time; tried again after 0.3 s");
        EXPECT_EQ(events->events.value(0).toStdString(), told.toStdString()) << trace().toStdString();
        EXPECT_EQ(events->count(QStringLiteral("Registration: ")), 0) << trace().toStdString();
        EXPECT_FALSE(tapi->RegistrationTrouble().isEmpty());
        tapi.reset();
        events.reset();
    }
}

// After a 423 the line asks the registrar's minimum, and keeps asking it at
// every renewal, so the 423 comes once.
TEST_F(SipLine, AfterAnIntervalTooBriefEveryTryAsksTheRegistrarsMinimum) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    registrar.requireAtLeast(7200);
    // Renewed every second.
    registrar.grant(3);
    registerWith(config, registrar);
    config.renewFloorMs = 300;
    open();
    const auto accepted = [&] {
        return std::count_if(registrar.registers().begin(), registrar.registers().end(),
                             [](const auto& r) { return r.accepted; });
    };
    ASSERT_TRUE(waitUntil([&] { return accepted() >= 3; }, 20s)) << registrar.registers().size();
    const auto& got = registrar.registers();
    const auto tooBrief = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.tooBrief; });
    ASSERT_NE(tooBrief, got.end());
    EXPECT_EQ(tooBrief->askedSeconds, 3600);
    for (auto r = tooBrief + 1; r != got.end(); ++r) {
        SCOPED_TRACE(r - got.begin());
        EXPECT_FALSE(r->tooBrief);
        EXPECT_EQ(r->askedSeconds, 7200) << r->text.constData();
    }
    EXPECT_EQ(events->count(QStringLiteral("Registration trouble: ")), 0) << trace().toStdString();
}

// The registrar's minimum outlasts a close of the line ("OFF" and "ON",
// ReopenLine): opened again, the line asks it at once, so the 423 comes once.
TEST_F(SipLine, ALineOpenedAgainAsksTheRegistrarsMinimumAtOnce) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    registrar.requireAtLeast(7200);
    registerWith(config, registrar);
    open();
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration: ")) == 1; }, 20s))
        << trace().toStdString();
    ASSERT_EQ(tapi->LineClose(), LineResult::Success);
    ASSERT_EQ(tapi->LineOpen(6, 6), LineResult::Success);
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration: ")) == 2; }, 20s))
        << trace().toStdString();
    ASSERT_TRUE(registrar.flush());
    const auto& got = registrar.registers();
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& r) { return r.tooBrief; }), 1);
    const auto signOff = std::find_if(got.begin(), got.end(), [](const auto& r) { return r.unregisters; });
    ASSERT_NE(signOff, got.end());
    const auto reopened = std::find_if(signOff, got.end(), [](const auto& r) { return !r.unregisters; });
    ASSERT_NE(reopened, got.end());
    for (auto r = reopened; r != got.end(); ++r) {
        SCOPED_TRACE(r - got.begin());
        EXPECT_EQ(r->askedSeconds, 7200) << r->text.constData();
    }
    EXPECT_TRUE(got.back().accepted);
}

// Closed while registered, the line takes its binding back, with the
// credentials the registrar took.
TEST_F(SipLine, ClosingARegisteredLineUnregistersIt) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    config.account = QStringLiteral("100");
    config.password = QStringLiteral("the right one");
    config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
    open();
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration: ")) == 1; }, 20s))
        << trace().toStdString();
    EXPECT_EQ(tapi->LineClose(), LineResult::Success);
    ASSERT_TRUE(registrar.flush());
    const auto& got = registrar.registers();
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got.back().unregisters) << got.back().text.constData();
    EXPECT_TRUE(got.back().accepted) << got.back().text.constData();
    // The close holds the test's thread, so the stand-in answers only after
    // it: the sign-off went out again in its transaction meanwhile.
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& r) { return r.unregisters && !r.again; }),
              1);
}

// A registrar that no longer answers holds the line's close up a few
// seconds at most; the sign-off went out all the same.
TEST_F(SipLine, ARegistrarThatNoLongerAnswersHoldsUpTheCloseAFewSecondsAtMost) {
    RegistrarStandIn registrar("100", "the right one");
    ASSERT_TRUE(registrar.bind());
    config.account = QStringLiteral("100");
    config.password = QStringLiteral("the right one");
    config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
    open();
    ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration: ")) == 1; }, 20s))
        << trace().toStdString();
    registrar.fallSilent();
    QElapsedTimer closing;
    closing.start();
    EXPECT_EQ(tapi->LineClose(), LineResult::Success);
    EXPECT_LT(closing.elapsed(), 5000);
    ASSERT_TRUE(registrar.flush());
    ASSERT_FALSE(registrar.registers().empty());
    EXPECT_TRUE(registrar.registers().back().unregisters);
}

// Told to come back later, the line waits at least that long, whatever the
// answer; the owner hears of the wait.
TEST_F(SipLine, ARetryAfterIsWaitedOut) {
    struct Case {
        const char* status;
        const char* retryAfter;
        int seconds;
        const char* told;
    };
    const Case cases[] = {
        {"503 Service Unavailable", "40", 40,
         "the registrar answered 503 Service Unavailable; tried again after 40 s"},
        {"403 Forbidden", "3 (locked for now);duration=60", 3,
         "the registrar refused the account or its password (403 Forbidden); tried again after 3 s, waiting "
         "longer after each refusal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RegistrarStandIn registrar("100", "the right one");
        ASSERT_TRUE(registrar.bind());
        registrar.answerWith(c.status, QByteArray("Retry-After: ") + c.retryAfter + "\r\n");
        config.account = QStringLiteral("100");
        config.password = QStringLiteral("the right one");
        config.registrar = QStringLiteral("127.0.0.1:%1").arg(registrar.port());
        config.registerRetryMs = 300;
        open();
        ASSERT_TRUE(waitUntil([&] { return registrar.registers().size() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return events->count(QStringLiteral("Registration trouble: ")) == 1; }))
            << trace().toStdString();
        EXPECT_EQ(
            events->events.value(0),
            QStringLiteral("Registration trouble: Registration at sip:127.0.0.1:%1 as sip:100@127.0.0.1: ")
                    .arg(registrar.port()) +
                QLatin1String(c.told));
        // Nothing before the time asked for; then the next try.
        ASSERT_TRUE(waitUntil([&] { return registrar.registers().size() >= 2; },
                              std::chrono::seconds(c.seconds + 30)));
        const auto& got = registrar.registers();
        EXPECT_GE(got[1].atMs - got[0].atMs, c.seconds * 1000 - 20);
        tapi.reset();
        events.reset();
    }
}

} // namespace
