#!/usr/bin/env python3
"""Writes the seed corpus: session transcripts as a Dovecot server sends them, in the input
format of fuzz_session.cpp, texts for fuzz_helpers.cpp and mail for fuzz_mail.cpp."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ACTION = {"tick": 0xE0, "timeout": 0xE1, "preview1": 0xE2, "preview_row": 0xE3, "delete": 0xE4,
          "ask_delete": 0xE5, "sort": 0xE6, "connect": 0xE7, "drop": 0xE8, "noop": 0xE9, "repeat": 0xED,
          "events": 0xEE, "handshake": 0xEF, "remote": 0xF0}
MAX_CHUNK = 0xDF


def chunks(text, size=MAX_CHUNK):
    data = text.encode("latin-1")
    out = b""
    for i in range(0, len(data), size):
        piece = data[i:i + size]
        out += bytes([len(piece)]) + piece
    return out


def act(name, *args):
    return bytes([ACTION[name], *args])


HEAD1 = ("Return-Path: <eins@test>\r\nFrom: eins@test\r\nTo: anna@example.org\r\n"
         "Subject: Erste\r\nDate: Sat, 12 Dec 2026 10:00:00 +0000\r\n")
HEAD2 = "From: Otto <otto@example.org>\r\nTo: anna@example.org\r\nSubject: =?UTF-8?B?WndlaXRl?=\r\n"
BODY2 = "Text\r\n"
LOGON = ("+OK Dovecot (Debian) ready.\r\n", "-ERR Unknown command.\r\n", "+OK\r\n",
         "+OK Logged in.\r\n")
# A server that takes commands ahead: CAPA lists PIPELINING, STAT counts the messages.
LOGON_AHEAD = ("+OK Dovecot (Debian) ready.\r\n",
               "+OK\r\nCAPA\r\nTOP\r\nUIDL\r\nUSER\r\nPIPELINING\r\nEXPIRE 0\r\nLOGIN-DELAY 900\r\n"
               ".\r\n",
               "+OK\r\n", "+OK Logged in.\r\n", "+OK 2 900\r\n")
STLS = ("+OK Dovecot (Debian) ready.\r\n", "+OK\r\nSTLS\r\nUSER\r\n.\r\n",
        "+OK Begin TLS negotiation now.\r\n")
LISTING = [
    "+OK 1 %d\r\n" % (len(HEAD1) + 2 + 6), "+OK\r\n" + HEAD1 + "\r\n.\r\n",
    "+OK 2 %d\r\n" % (len(HEAD2) + 2 + len(BODY2)), "+OK\r\n" + HEAD2 + "\r\n.\r\n",
    "-ERR There's no message 3.\r\n",
]
# The same mailbox listed by unique ids: UIDL and LIST for the whole mailbox, then the headers.
BY_IDS = ["+OK\r\n1 000000016b1f0dcf\r\n2 000000026b1f0dcf\r\n.\r\n",
          "+OK 2 messages:\r\n1 %d\r\n2 %d\r\n.\r\n" % (len(HEAD1) + 8, len(HEAD2) + 2 + len(BODY2)),
          "+OK\r\n" + HEAD1 + "\r\n.\r\n", "+OK\r\n" + HEAD2 + "\r\n.\r\n"]
PREVIEW = "+OK\r\n" + HEAD1 + "\r\nHallo\r\n..Punkt am Zeilenanfang\r\n.\r\n"
DELETION = ["+OK\r\n", "+OK Marked to be deleted.\r\n", "+OK Logging out, messages deleted.\r\n"]


def transcript(replies, size=MAX_CHUNK):
    return b"".join(chunks(r, size) for r in replies)


session = {
    "listing": transcript(LOGON) + transcript(LISTING),
    "listing_split": transcript(LOGON, 3) + transcript(LISTING, 7),
    "listing_one_chunk": chunks("".join(LOGON)) + chunks("".join(LISTING)),
    "preview": transcript(LOGON) + transcript(LISTING) + act("preview1") + transcript([PREVIEW])
    + act("sort", 3) + act("preview_row", 1) + transcript([PREVIEW], 5),
    "deletion": transcript(LOGON) + transcript(LISTING) + act("delete", 0b10)
    + transcript(DELETION) + act("connect") + transcript(LOGON),
    "ask_deletion": transcript(LOGON) + transcript(LISTING) + act("delete", 0b11)
    + act("ask_delete") + transcript(DELETION),
    "refused_password": transcript(LOGON[:3]) + chunks("-ERR [AUTH] Authentication failed.\r\n"),
    "refused_user": transcript(LOGON[:2]) + chunks(
        "-ERR [AUTH] Plaintext authentication disallowed on non-secure (SSL/TLS) connections.\r\n"),
    "listing_ahead": transcript(LOGON_AHEAD) + chunks("".join(LISTING)),
    "listing_ahead_split": transcript(LOGON_AHEAD, 5) + transcript(LISTING, 3),
    "stls": transcript(STLS) + act("tick") + act("timeout"),
    "stls_injected": transcript(STLS[:2]) + chunks(STLS[2] + "+OK injected\r\n"),
    "no_user": transcript(LOGON[:1]) + chunks("+OK\r\nTOP\r\nSASL PLAIN LOGIN\r\nRESP-CODES\r\n.\r\n"),
    "refused_in_use": transcript(LOGON[:3]) + chunks("-ERR [IN-USE] Mailbox is locked.\r\n"),
    "deletion_delayed": transcript(LOGON_AHEAD) + chunks("".join(LISTING)) + act("delete", 0b10)
    + transcript(DELETION) + act("tick"),
    "refused_greeting": chunks("-ERR Too many connections.\r\n"),
    "empty_mailbox": transcript(LOGON) + chunks("-ERR There's no message 1.\r\n")
    + act("noop") + chunks("+OK\r\n"),
    "timeout": transcript(LOGON[:1]) + act("tick") + act("timeout"),
    "lost_during_quit": transcript(LOGON) + transcript(LISTING) + act("delete", 1)
    + transcript(DELETION[:2]) + act("drop"),
    "huge_top": transcript(LOGON) + transcript(LISTING[:1]) + chunks("+OK\r\n" + HEAD1)
    + chunks("X-Long: " + "abcdefgh" * 26 + "\r\n") + act("repeat", 0xFF) + chunks("\r\n.\r\n"),
    "many_chunks_idle": transcript(LOGON) + transcript(LISTING) + chunks("noise " * 36 + "\r\n")
    + act("repeat", 0x7F),
    "top_refused": transcript(LOGON) + transcript(LISTING[:1])
    + chunks("-ERR Disconnected for inactivity.\r\n"),
    # A resting session's keep-alive NOOP, answered and refused.
    "keep_alive": transcript(LOGON) + transcript(LISTING) + act("events") + chunks("+OK\r\n")
    + act("events") + chunks("-ERR Disconnected for inactivity.\r\n"),
    # STLS, the finished handshake, CAPA asked anew, the log-on and the listing.
    "stls_handshake": transcript(STLS) + act("handshake")
    + transcript(["+OK\r\nUSER\r\nLOGIN-DELAY 60\r\n.\r\n", "+OK\r\n", "+OK Logged in.\r\n"])
    + transcript(LISTING),
    # A server elsewhere without encryption: the question before the log-on in clear text.
    "plain_remote": act("remote") + transcript(LOGON) + transcript(LISTING) + act("connect")
    + transcript(LOGON[:2]),
    # Listed by ids, sent ahead and one command at a time; a deletion pass that checks the ids,
    # one of which has changed; the new log-on reuses the known header.
    "listing_ids_ahead": transcript(LOGON_AHEAD) + transcript(BY_IDS),
    "listing_ids_split": transcript(LOGON_AHEAD, 4) + transcript(BY_IDS, 6),
    "deletion_ids": transcript(LOGON_AHEAD) + transcript(BY_IDS) + act("delete", 0b11)
    + transcript(["+OK\r\n1 000000016b1f0dcf\r\n2 changed\r\n.\r\n"] + DELETION[1:])
    + transcript(LOGON_AHEAD[:4] + ("+OK 1 100\r\n",)) + transcript(BY_IDS[:1]) +
    chunks("+OK\r\n1 %d\r\n.\r\n" % (len(HEAD1) + 8)),
    "listing_ids_refused": transcript(LOGON_AHEAD) + chunks("-ERR Nope.\r\n" + BY_IDS[1])
    + transcript(LISTING),
    # A listing sent ahead whose server skips the reply to TOP 1 0.
    "listing_ahead_skipped": transcript(LOGON_AHEAD) + chunks(LISTING[0] + "".join(LISTING[2:]))
    + transcript(LOGON) + transcript(LISTING),
}

helpers = {
    "ok": "+OK 1 450\r\n", "err": "-ERR There's no message 3.\r\n",
    "multiline": "+OK\r\nSubject: x\r\n\r\n.\r\n", "address": "Otto Meier <otto@example.org>",
    "encoded": "=?UTF-8?B?w6TDtsO8?= =?ISO-8859-1?Q?=E4rger?= und mehr",
    "split_word": "=?UTF-8?B?w6?= =?UTF-8?B?TD?=", "number": "31 25.5e3",
    "halfway": "2.5", "huge": "1e308", "negative": "-7.5", "digits": "99999999999999999999",
    "utf8": "Gr\xc3\xbc\xc3\x9fe",
    "uidl": "+OK\r\n1 000000016b1f0dcf\r\n2 a b\r\n3 1234\r\n.\r\n",
}

# fuzz_mail.cpp: the first byte picks a charset, the rest is a message, a header value, HTML and
# a CAPA reply at once.
MAIL_HEAD = ("From: =?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>\r\nTo: anna@example.org\r\n"
             "Subject: =?UTF-8?B?w5xiZXJ3ZWlzdW5n?= \xe2\x80\xae fdp.exe\r\nMIME-Version: 1.0\r\n")
mail = {
    "plain": "\x00" + MAIL_HEAD + "Content-Type: text/plain; charset=utf-8\r\n\r\nGr\xc3\xbc\xc3\x9fe\r\n",
    "html": "\x01" + MAIL_HEAD + "Content-Type: text/html\r\n\r\n<p>A &amp; B&shy;</p><script>x"
    "</script><br>&#x1F600;&bogus; &#0;<!-- c -->\r\n",
    "multipart": "\x02" + MAIL_HEAD + "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
    "--b\r\nContent-Type: multipart/alternative; boundary=c\r\n\r\n--c\r\n"
    "Content-Type: text/plain; charset=utf-7\r\nContent-Transfer-Encoding: quoted-printable"
    "\r\n\r\nGr+APw-=FC+AN8-e\r\n--c--\r\n--b\r\nContent-Type: application/pdf; name=a.pdf\r\n"
    "Content-Disposition: attachment; filename*=UTF-8''R%C3%A4tsel.pdf; size=12345\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n--b--\r\n",
    "unended_header": "\x03" + MAIL_HEAD + "Content-Type: text; charset=iso-2022-jp\r\n"
    "Text ohne Leerzeile \x1b$B$3$s\x1b(B\r\n",
    "capa": "\x04+OK\r\nSTLS\r\nPIPELINING\r\nEXPIRE 0\r\nLOGIN-DELAY 900\r\n.\r\n",
}

for name, data in session.items():
    os.makedirs(os.path.join(HERE, "corpus", "session"), exist_ok=True)
    with open(os.path.join(HERE, "corpus", "session", name), "wb") as f:
        f.write(data)
for name, text in helpers.items():
    os.makedirs(os.path.join(HERE, "corpus", "helpers"), exist_ok=True)
    with open(os.path.join(HERE, "corpus", "helpers", name), "wb") as f:
        f.write(text.encode("latin-1"))
# fuzz_framer.cpp: the first byte picks the kind awaited (0 none, 1 single line, 2 multi-line),
# then pieces as for the session.
framer = {
    "multiline_pieces": b"\x02" + transcript(["+OK\r\n" + HEAD1 + "\r\n.\r\n-ERR x\r\n"], 7),
    "single_stray": b"\x01" + transcript(["+OK 1 4\r\n+O", "K\r\n+OK 2 5\r\n"]),
    "refusal_then_more": b"\x02" + chunks("-ERR no\r\n+OK\r\nA\r\n..\r\n.\r\n"),
}
os.makedirs(os.path.join(HERE, "corpus", "framer"), exist_ok=True)
for name, data in framer.items():
    with open(os.path.join(HERE, "corpus", "framer", name), "wb") as f:
        f.write(data)
for name, text in mail.items():
    os.makedirs(os.path.join(HERE, "corpus", "mail"), exist_ok=True)
    with open(os.path.join(HERE, "corpus", "mail", name), "wb") as f:
        f.write(text.encode("latin-1"))
