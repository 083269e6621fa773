#pragma once

#include <QString>

namespace zolt::test::scenario {

// SIPp scenarios against the SIP line. Texts in braces are filled in by
// fill(): {SDP} the caller's session description, {HEADERS} extra headers.

// A caller: INVITE, wait for the answer (or a final failure, when
// {EXPECT} names it), ACK; then {AFTER}.
QString invite(const QString& sdp, const QString& expect = QStringLiteral("200"), const QString& after = {});

// A description offering PCMU only, so no telephone events are agreed.
QString pcmuOnlySdp();

// After the answer: play a raw u-law file, talk for a while, hang up with BYE.
QString playAndBye(const QString& file, int talkMs);

// After the answer: send nothing and wait for the line's BYE.
QString awaitBye();

// A callee that answers an INVITE with the final status (486, 408, ...),
// after ringing for ringMs.
QString refuse(int status, int ringMs);

// A callee that rings and waits for the CANCEL.
QString ringUntilCancel();

// A registrar that challenges, checks the digest and accepts.
QString registrar(const QString& user, const QString& password);

} // namespace zolt::test::scenario
