#pragma once

// The protocol steps: the value of PopSession::Step names the reply the session awaits. The
// numbers appear in the send lines of the protocol log.
constexpr int StepIdle = 0;           // no session was started yet
constexpr int StepGreeting = 1000;    // the server's greeting after the connect
constexpr int StepUser = 1001;        // the reply to USER
constexpr int StepPass = 1002;        // the reply to PASS
constexpr int StepList = 1003;        // the reply to LIST n; also the resting step
constexpr int StepTop = 1004;         // the multi-line reply to TOP n 0
constexpr int StepCapa = 1005;        // the multi-line reply to CAPA, before the log-on
constexpr int StepStls = 1006;        // the reply to STLS
constexpr int StepHandshake = 1007;   // the TLS handshake that STLS began; no reply is due
constexpr int StepStat = 1008;        // the reply to STAT, before a listing sent ahead
constexpr int StepKeepAlive = 1009;   // the reply to a NOOP that keeps a resting session open
constexpr int StepUidl = 1010;        // the multi-line reply to UIDL, the unique ids of a listing
constexpr int StepListAll = 1011;     // the multi-line reply to LIST, the sizes of a listing
constexpr int StepDeleteWalk = 2001;  // walks the rows of a deletion pass
constexpr int StepDele = 2002;        // the reply to DELE
constexpr int StepQuit = 2003;        // the reply to QUIT
constexpr int StepDeleteCheck = 2004; // the reply to UIDL that checks the rows before deleting
constexpr int StepPreview = 3000;     // the multi-line reply to TOP n PreviewLines

// The number of body lines a preview asks for.
constexpr int PreviewLines = 200;
