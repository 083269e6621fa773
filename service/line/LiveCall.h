#pragma once

#include "calldata/CallOptions.h"
#include "calldata/CallTemplates.h"

#include <QString>

namespace zolt::service {

// The part of the call on the line that the reset between calls leaves, as
// each of these ends with an event of its own: who called and where its
// files go are made when the next call starts (SetCallInfo); its message and
// what is kept pending of it are settled by the end of the call (FinishCall);
// the steps of what plays end with the playback or a drop. The ended call's
// disconnect sound and its text still read them after the reset.
struct LastingCallState {
    ::zolt::calldata::CallInfo CallInfo;
    int nEmergency = 0;
    QString sDayFolder; // native, ends in "/"
    QString sMsgFile;
    // sMsgFile is being recorded into its working file, its call kept beside it.
    bool bPendingMessage = false;
    // The message file whose file was made in the day folder before the
    // answer and not yet recorded into; empty once it is (or when none was).
    QString sHeldMessage;
    // The message file name under which the call is kept pending on disk,
    // from the answer on, so that a service that dies before the end of the
    // call still has it entered at its next start; empty when none is kept.
    QString sPendingCall;
    // This call's recording was started and StopRecMessage has not stopped
    // it yet (it may have ended by itself when the line went away).
    bool bRecording = false;
    // The greeting or the beep playing into the line.
    QString sLineStep;
    // The computer's incoming or disconnect sound playing.
    QString sPCPlay;
};

// The call on the line: its options, what the owner asked of it, what the
// line does with it and its counters. The line engine makes it anew at every
// reset (frmLine::SetDefaultCallOption), when a call rings and when one ends,
// so that nothing of one call reaches the next but what LastingCallState
// says; a dial refused while a call is on the line gives back a copy taken
// before the dial.
struct LiveCall : LastingCallState {
    // The options of the call, read from the settings at the reset; a
    // matched contact overrides some of them.
    ::zolt::calldata::CallOptions CallOptions;
    QString sResponse;
    long nRecRingTicks = 0;
    long nRecFreqTicks = 0;
    long nRecSeconds = 0;
    double dRecLimit = 0;
    long nLastLevel = 0;
    long nSilenceTicks = 0;
    // The call's silence rule, level and seconds: the line's settings at the
    // reset, a whole call's own once it records.
    int nSilenceLevel = 0;
    long nSilenceSeconds = 0;
    bool bRecCallMode = false;
    bool bAnswerMode = false;
    // What the owner asked of the call.
    bool bRecCallRequest = false;
    bool bDropRequest = false;
    bool bIgnoreCall = false;
    bool bCallOutRec = false;
    // The format the call's recording is written in.
    int nRecFormat = 0;
    // Whole seconds of this call's recording as its writer counted them once
    // it stopped; -1 when unknown, and the end of the call reads the file.
    long long nRecordedSeconds = -1;
    // A file to play once the playback being stopped has ended.
    QString sPendingPlay;
    // The owner was told of this call's greeting that cannot be played.
    bool bGreetingFaultTold = false;
};

} // namespace zolt::service
