/*
 * Builds SIPp XML scenario texts for the SIP line tests. A full scenario is kHead, then the steps,
 * then kTail. invite() plays the caller, and its after argument is put between the ACK and the
 * closing tag. playAndBye() and awaitBye() return bare step fragments without head or tail, made
 * to be passed there. refuse(), ringUntilCancel() and registrar() are whole callee or registrar
 * scenarios built from reply(). Bracketed words such as [local_ip], [len] or [last_Via:] are SIPp
 * keywords, left in place for SIPp to fill in at run time.
 */
#include "SipScenarios.h"

namespace zolt::test::scenario {

namespace {

// The XML prolog and DTD line that every full scenario opens with. The text is declared
// ISO-8859-1, which matches the fromLatin1 conversion.
const char* kHead = R"(<?xml version="1.0" encoding="ISO-8859-1" ?>
<!DOCTYPE scenario SYSTEM "sipp.dtd">
<scenario name="zolt">
)";

const char* kTail = "</scenario>\n";

} // namespace

// The only media line offers payload type 0 with its rtpmap, so PCMU is the one codec the line can
// pick.
QString pcmuOnlySdp() {
    return QStringLiteral("v=0\n"
                          "o=caller 1 1 IN IP4 [local_ip]\n"
                          "s=-\n"
                          "c=IN IP4 [media_ip]\n"
                          "t=0 0\n"
                          "m=audio [media_port] RTP/AVP 0\n"
                          "a=rtpmap:0 PCMU/8000\n");
}

// Any expect other than the text "200" is used as the failing final status to wait for. For
// example, "486" gives <recv response="486"/> followed by an ACK to the request URI. The answered
// path sends its ACK to [next_url], which SIPp takes from the 200 stored by rrs="true".
QString invite(const QString& sdp, const QString& expect, const QString& after) {
    const bool answered = expect == QLatin1String("200");
    QString body = QString::fromLatin1(kHead);
    // retrans="500" makes SIPp resend the INVITE over UDP every 500 ms until a response comes.
    // [len] is the body length, worked out by SIPp. The 100 Trying is optional because the line
    // may answer without it.
    body += QStringLiteral(R"(<send retrans="500"><![CDATA[
INVITE sip:zolt@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: "Ann Example" <sip:5551234@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
To: <sip:zolt@[remote_ip]:[remote_port]>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: <sip:5551234@[local_ip]:[local_port]>
Max-Forwards: 70
P-Asserted-Identity: "Bob Caller" <sip:+15550001@example.net>
Content-Type: application/sdp
Content-Length: [len]

%1]]></send>
<recv response="100" optional="true"/>
)")
                .arg(sdp);
    if (answered) {
        body += QStringLiteral(R"(<recv response="180" optional="true"/>
<recv response="200" rrs="true"/>
<send><![CDATA[
ACK [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: "Ann Example" <sip:5551234@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Contact: <sip:5551234@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Length: 0

]]></send>
)");
    } else {
        // On a refusal the ACK has no Contact, and it uses the To of the failure response through
        // [last_To:].
        body += QStringLiteral(R"(<recv response="%1"/>
<send><![CDATA[
ACK sip:zolt@[remote_ip]:[remote_port] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: "Ann Example" <sip:5551234@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 1 ACK
Max-Forwards: 70
Content-Length: 0

]]></send>
)")
                    .arg(expect);
    }
    // The after steps go in as given, after the ACK, so they run only once the call is answered or
    // refused.
    body += after;
    body += QString::fromLatin1(kTail);
    return body;
}

// In rtp_stream, "%1,1,0" is the file, one loop and payload type 0. The pause gives the talk time
// before the BYE with CSeq 2, and SIPp then waits for its 200.
QString playAndBye(const QString& file, int talkMs) {
    return QStringLiteral(R"(<nop><action><exec rtp_stream="%1,1,0"/></action></nop>
<pause milliseconds="%2"/>
<send retrans="500"><![CDATA[
BYE [next_url] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: "Ann Example" <sip:5551234@[local_ip]:[local_port]>;tag=[pid]SIPpTag00[call_number]
[last_To:]
Call-ID: [call_id]
CSeq: 2 BYE
Contact: <sip:5551234@[local_ip]:[local_port]>
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="200"/>
)")
        .arg(file)
        .arg(talkMs);
}

// Waits up to 30 s for the line to hang up. It answers 200 with the BYE's own Via, From, To,
// Call-ID and CSeq, echoed through the [last_*] keywords.
QString awaitBye() {
    return QStringLiteral(R"(<recv request="BYE" timeout="30000"/>
<send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
)");
}

namespace {

// Sends a response built from the last received request. A to-tag is added so the line sees a
// dialog. extra is inserted just before Content-Length, so it must end in a newline. Both values
// are filled in one arg() pass, so a % inside status is not replaced again.
QString reply(const QString& status, const QString& extra = {}) {
    return QStringLiteral(R"(<send><![CDATA[
SIP/2.0 %1
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:callee@[local_ip]:[local_port]>
%2Content-Length: 0

]]></send>
)")
        .arg(status, extra);
}

} // namespace

QString refuse(int status, int ringMs) {
    // The reason phrase follows the code: 486 gives Busy Here and 408 gives Request Timeout. Every
    // other code gets Declined, so 603 becomes "603 Declined".
    const QString reason = status == 486   ? QStringLiteral("Busy Here")
                           : status == 408 ? QStringLiteral("Request Timeout")
                                           : QStringLiteral("Declined");
    QString body = QString::fromLatin1(kHead);
    body += QStringLiteral("<recv request=\"INVITE\"/>\n");
    body += reply(QStringLiteral("180 Ringing"));
    // Only a ring that lasts pauses: under load a callee was once seen never
    // to come back from a pause of 0 ms.
    if (ringMs > 0)
        body += QStringLiteral("<pause milliseconds=\"%1\"/>\n").arg(ringMs);
    // The failure response is acknowledged by the line, and that ACK is the last thing awaited.
    body += reply(QStringLiteral("%1 %2").arg(status).arg(reason));
    body += QStringLiteral("<recv request=\"ACK\"/>\n");
    body += QString::fromLatin1(kTail);
    return body;
}

// The INVITE's CSeq number is saved into seq because the 487 must carry it. By the time the 487 is
// sent, [last_CSeq:] would give the CANCEL's CSeq. The Reference element marks the whole-match
// variable as used, since only seq is read later.
QString ringUntilCancel() {
    QString body = QString::fromLatin1(kHead);
    body += QStringLiteral(R"x(<recv request="INVITE">
  <action><ereg regexp="CSeq: *([0-9]+)" search_in="msg" assign_to="whole,seq"/></action>
</recv>
<Reference variables="whole"/>
)x");
    body += reply(QStringLiteral("180 Ringing"));
    body += QStringLiteral("<recv request=\"CANCEL\" timeout=\"30000\"/>\n");
    // This 200 answers the CANCEL, and its [last_*] headers are taken from the CANCEL.
    body += reply(QStringLiteral("200 OK"));
    body += QStringLiteral(R"(<send><![CDATA[
SIP/2.0 487 Request Terminated
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
CSeq: [$seq] INVITE
Content-Length: 0

]]></send>
<recv request="ACK"/>
)");
    body += QString::fromLatin1(kTail);
    return body;
}

// The first REGISTER always gets a 401 with a fixed nonce. verifyauth checks the digest of the
// second REGISTER against user and password. On success the nop jumps to the accepted label.
// Otherwise a 403 is sent and the script falls into the wait below.
QString registrar(const QString& user, const QString& password) {
    QString body = QString::fromLatin1(kHead);
    body += QStringLiteral("<recv request=\"REGISTER\"/>\n");
    body += reply(QStringLiteral("401 Unauthorized"),
                  QStringLiteral("WWW-Authenticate: Digest realm=\"example.net\", nonce=\"4f1c9b2a\", "
                                 "algorithm=MD5\n"));
    body += QStringLiteral(R"(<recv request="REGISTER">
  <action><verifyauth assign_to="authorized" username="%1" password="%2"/></action>
</recv>
<nop test="authorized" next="accepted"/>
)")
                .arg(user, password);
    body += reply(QStringLiteral("403 Forbidden"));
    // A wrong digest fails the run: this never comes.
    body += QStringLiteral("<recv request=\"NOTHING\" timeout=\"500\"/>\n<label id=\"accepted\"/>\n");
    // The final 200 grants the registration with an Expires of 3600.
    body += reply(QStringLiteral("200 OK"), QStringLiteral("Expires: 3600\n"));
    body += QString::fromLatin1(kTail);
    return body;
}

} // namespace zolt::test::scenario
