/*
 * Checks requestFault and descriptionFault against tables of cases, where an empty expected text
 * means the input is accepted. Each request case starts from a fresh copy of one well-formed
 * INVITE and changes a single header, so any fault it gets comes from that one change. The cases
 * mark where the rules lie. A missing Content-Length, a Content-Length shorter than the body and a
 * CSeq padded with blanks all pass. Each description case is raw SDP text, and some are fragments
 * without a v= line.
 */
#include "platform/telephony/SipRequestCheck.h"

#include <gtest/gtest.h>

using zolt::telephony::sip::descriptionFault;
using zolt::telephony::sip::requestFault;
using zolt::telephony::sip::RequestText;

namespace {

// The baseline that every request case changes. Its Content-Length of 5 matches the body, since
// "v=0\r\n" is v, =, 0, CR and LF.
RequestText wellFormed() {
    RequestText r;
    r.method = "INVITE";
    // Each header is a list of values, so clear() models a missing header and << models a
    // duplicate one.
    r.via = {"SIP/2.0/UDP 192.0.2.1:5060;branch=z9hG4bK1"};
    r.to = {"<sip:zolt@192.0.2.2>"};
    r.from = {"<sip:ann@192.0.2.1>;tag=1"};
    r.callId = {"a@b"};
    r.cseq = {"1 INVITE"};
    r.maxForwards = {"70"};
    r.body = "v=0\r\n";
    r.contentLength = {"5"};
    return r;
}

struct RequestCase {
    const char* name;
    // A plain function pointer, so each case's lambda must capture nothing to convert to it.
    void (*change)(RequestText&);
    const char* fault; // "" for none
};

TEST(SipRequestCheck, MalformedRequestsAreNamed) {
    // The CSeq number must fit in 31 bits: 2147483647 passes and 2147483648 fails. The method is
    // compared with case, so "1 invite" is not INVITE. A Content-Length of 4294967296 counts as no
    // number at all. 999999 parses but is longer than any datagram.
    const RequestCase cases[] = {
        {"well formed", [](RequestText&) {}, ""},
        {"no Content-Length", [](RequestText& r) { r.contentLength.clear(); }, ""},
        {"Content-Length shorter than the body", [](RequestText& r) { r.contentLength = {"3"}; }, ""},
        {"CSeq with blanks", [](RequestText& r) { r.cseq = {" 2147483647   INVITE "}; }, ""},
        {"no Via", [](RequestText& r) { r.via.clear(); }, "no Via"},
        {"no To", [](RequestText& r) { r.to.clear(); }, "no To"},
        {"two To", [](RequestText& r) { r.to << "<sip:x@y>"; }, "more than one To"},
        {"no From", [](RequestText& r) { r.from.clear(); }, "no From"},
        {"no Call-ID", [](RequestText& r) { r.callId.clear(); }, "no Call-ID"},
        {"no CSeq", [](RequestText& r) { r.cseq.clear(); }, "no CSeq"},
        {"no Max-Forwards", [](RequestText& r) { r.maxForwards.clear(); }, "no Max-Forwards"},
        {"CSeq of another method", [](RequestText& r) { r.cseq = {"1 BYE"}; }, "CSeq names another method"},
        {"CSeq in lower case", [](RequestText& r) { r.cseq = {"1 invite"}; }, "CSeq names another method"},
        {"negative CSeq", [](RequestText& r) { r.cseq = {"-1 INVITE"}; },
         "CSeq is no sequence number and method"},
        {"CSeq of 2^31", [](RequestText& r) { r.cseq = {"2147483648 INVITE"}; },
         "CSeq is no sequence number and method"},
        {"CSeq without a method", [](RequestText& r) { r.cseq = {"1"}; },
         "CSeq is no sequence number and method"},
        {"Max-Forwards of letters", [](RequestText& r) { r.maxForwards = {"x"}; },
         "Max-Forwards is no number"},
        {"Content-Length -1", [](RequestText& r) { r.contentLength = {"-1"}; },
         "Content-Length is no number"},
        {"Content-Length abc", [](RequestText& r) { r.contentLength = {"abc"}; },
         "Content-Length is no number"},
        {"Content-Length 2^32", [](RequestText& r) { r.contentLength = {"4294967296"}; },
         "Content-Length is no number"},
        {"Content-Length beyond the datagram", [](RequestText& r) { r.contentLength = {"999999"}; },
         "Content-Length beyond the datagram"},
        {"two Content-Length", [](RequestText& r) { r.contentLength << "5"; },
         "more than one Content-Length"},
    };
    // Taking a new copy for each case keeps one case's change from leaking into the next.
    for (const RequestCase& c : cases) {
        RequestText r = wellFormed();
        c.change(r);
        // The case name is streamed into the failure message, because the loop alone would not say
        // which row failed.
        EXPECT_EQ(requestFault(r), QString::fromLatin1(c.fault)) << c.name;
    }
}

// A description case, where an empty fault means the SDP is accepted.
struct DescriptionCase {
    const char* name;
    const char* sdp;
    const char* fault;
};

TEST(SipRequestCheck, MalformedDescriptionsAreNamed) {
    const DescriptionCase cases[] = {
        {"ordinary", "v=0\r\nc=IN IP4 192.0.2.1\r\nm=audio 40000 RTP/AVP 0\r\n", ""},
        {"hold", "v=0\r\nc=IN IP4 0.0.0.0\r\nm=audio 40000 RTP/AVP 0\r\n", ""},
        {"IPv6", "v=0\nc=IN IP6 2001:db8::1\nm=audio 65535 RTP/AVP 0\n", ""},
        {"port 99999", "v=0\r\nc=IN IP4 192.0.2.1\r\nm=audio 99999 RTP/AVP 0\r\n", "media port out of range"},
        {"port of letters", "m=audio x RTP/AVP 0\r\n", "media port out of range"},
        {"port count too large", "m=audio 40000/70000 RTP/AVP 0\r\n", "media port out of range"},
        {"broadcast", "c=IN IP4 255.255.255.255\r\nm=audio 40000 RTP/AVP 0\r\n",
         "multicast or broadcast connection address"},
        {"multicast with a TTL", "c=IN IP4 224.2.1.1/127\r\n", "multicast or broadcast connection address"},
        {"IPv6 multicast in the media", "m=audio 40000 RTP/AVP 0\r\nc=IN IP6 ff02::1\r\n",
         "multicast or broadcast connection address"},
    };
    for (const DescriptionCase& c : cases)
        EXPECT_EQ(descriptionFault(c.sdp), QString::fromLatin1(c.fault)) << c.name;
}

} // namespace
