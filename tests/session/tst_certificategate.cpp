// The session's side of a TLS log-on, on a fake socket: the certificate question and its two
// answers, kept fingerprints, the info line after the handshake and the message of a failed
// handshake, and how text from a certificate is shown.

#include "session/certificatetext.h"
#include "settings/certificatetrust.h"
#include "support/sessionrig.h"
#include "support/settingssandbox.h"

#include <QSslCertificate>
#include <QTest>

namespace {

// The two fingerprints have the shape of a SHA-256 fingerprint: "AA:", thirty "01:" and "FF" make
// 1 + 30 + 1 = 32 colon-separated upper-case hex pairs.
const QString FingerprintA =
    QStringLiteral("AA:") + QString(QStringLiteral("01:")).repeated(30) + QStringLiteral("FF");
// Every pair of FingerprintB differs from the same pair of FingerprintA, so a test can tell which
// of the two a question or the store holds.
const QString FingerprintB =
    QStringLiteral("BB:") + QString(QStringLiteral("02:")).repeated(30) + QStringLiteral("EE");

// The problem the fake socket presents: a reason, the fingerprint and the name the certificate was
// issued for. The tests expect to find these again in the question, the name after "Ausgestellt
// für:". FingerprintA is the default, so most tests present the same certificate.
Pop3Socket::CertificateProblem Problem(const QString& fingerprint = FingerprintA) {
    return {QStringLiteral("Das Zertifikat ist selbst ausgestellt und von keiner bekannten "
                           "Zertifizierungsstelle bestätigt."),
            fingerprint, QStringLiteral("mail.example.org")};
}

// A self-signed certificate whose common name is "mail", a RIGHT-TO-LEFT OVERRIDE (U+202E) and
// "gro.elpmaxe", which a display following the override shows as "mailexample.org"; its
// organisation is "Beispiel".
const QByteArray ReversingCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBtzCCAV2gAwIBAgIUMy4fqpNZ4vzfN0hpdeem2QwHf6UwCgYIKoZIzj0EAwIw
MDEbMBkGA1UEAwwSbWFpbOKArmdyby5lbHBtYXhlMREwDwYDVQQKDAhCZWlzcGll
bDAgFw0yNjEyMTMxMDQ1MDFaGA8yMTI2MTExOTEwNDUwMVowMDEbMBkGA1UEAwwS
bWFpbOKArmdyby5lbHBtYXhlMREwDwYDVQQKDAhCZWlzcGllbDBZMBMGByqGSM49
AgEGCCqGSM49AwEHA0IABLn3+ITUKVHJA1JNom5jkrXmJA/xGa0ecQL3LsgGRp0c
uvv1bPH7Do6iDNOpGbRoaMlJpP2FIMDqxYI0mYoNahijUzBRMB0GA1UdDgQWBBRy
YVVMX5qt2awyygKaVj2f0mwngzAfBgNVHSMEGDAWgBRyYVVMX5qt2awyygKaVj2f
0mwngzAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0gAMEUCIFs14bn9ybOW
UvlHU/bpmtt9Qey6MXkIwrP1rkUXhrWBAiEA7FZvfkT4nGsc3kxq+FFx7mmuh5Ix
gJ/CJFW6zIYytcA=
-----END CERTIFICATE-----
)";

// A session to mailhost:995 whose connection attempt is under way.
struct TlsRig : SessionRig {
    // Connecting first brings the session to the point where the socket may present a certificate.
    // Clearing the recorded calls lets a test's comparison of socket.calls see only what its
    // answer causes, either "close" or "accept certificate".
    TlsRig()
        : SessionRig(QStringLiteral("mailhost"), 995) {
        session.ConnectSession();
        socket.calls.clear();
    }
};

} // namespace

// Each test builds its own rig, so no session, prompt or log carries over from one test to the
// next; only the settings store is shared, and init empties it.
class TestCertificateGate : public QObject {
    Q_OBJECT

private slots:
    // QTest runs init before every test function and before every data row, so a fingerprint kept
    // by one row can never let another row pass without a question.
    void init() { SettingsSandbox::clear(); }

    void questionNamesReasonAndFingerprint();
    void neinEndsTheAttemptAndKeepsNothing();
    void jaKeepsTheFingerprintAndGoesOn();
    void keptFingerprintPassesWithoutQuestion_data();
    void keptFingerprintPassesWithoutQuestion();
    void changedCertificateNamesBothFingerprints();
    void keptFingerprintShownAsText();
    void handshakeGivesOneInfoLine();
    void failedHandshakeEndsWithItsMessage();
    void trustKeysStayInTheirOwnPlace();
    void certificateTextShownAsText_data();
    void certificateTextShownAsText();
    void reversingSubjectStaysInItsLine();
};

// No answer is queued, so the attempt ends as on "Nein": the question is followed by an error
// message, which makes two prompts. Only the first prompt is examined here.
void TestCertificateGate::questionNamesReasonAndFingerprint() {
    TlsRig rig;
    bool tickDuringQuestion = true;
    // The tick state is taken at the moment the question is shown. After presentCertificate
    // returns, the refusal has stopped the tick anyway, so a check made only then would prove
    // nothing.
    rig.prompts.onShow = [&](const FakePrompts::Shown&) {
        tickDuringQuestion = rig.window.tickRunning;
    };
    // The tick runs before the certificate arrives, so a false value seen during the question
    // comes from the question itself.
    QVERIFY(rig.window.tickRunning);
    rig.socket.presentCertificate(Problem());

    QCOMPARE(rig.prompts.shown.size(), 2);
    const FakePrompts::Shown& question = rig.prompts.shown.first();
    QCOMPARE(question.icon, Prompts::Icon::Question);
    QCOMPARE(question.buttons, Prompts::Buttons::YesNoDefaultNo);
    // "\r" is the question's line break: reason, an empty line, the name, the fingerprint on its
    // own line after its label, an empty line, then the question.
    QCOMPARE(question.text,
             QStringLiteral("Das Zertifikat des POP3-Servers \"mailhost\", Port 995 ließ sich "
                            "nicht prüfen:\rDas Zertifikat ist selbst ausgestellt und von keiner "
                            "bekannten Zertifizierungsstelle bestätigt.\r\rAusgestellt für: "
                            "mail.example.org\rSHA-256-Fingerabdruck:\r") +
                 FingerprintA +
                 QStringLiteral("\r\rSoll diesem Zertifikat für diesen Server und Port dauerhaft "
                                "vertraut werden? Antworten Sie nur dann mit \"Ja\", wenn Sie den "
                                "Fingerabdruck beim Anbieter Ihres Postfachs geprüft haben."));
    // The user's time to think is no reply time-out.
    QVERIFY(!tickDuringQuestion);
}

// Refusing ends the attempt before any account data leaves the program, and nothing about the
// certificate is stored.
void TestCertificateGate::neinEndsTheAttemptAndKeepsNothing() {
    TlsRig rig;
    rig.socket.presentCertificate(Problem());

    QCOMPARE(rig.prompts.shown.size(), 2);
    QCOMPARE(rig.prompts.shown.at(1).icon, Prompts::Icon::Error);
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Keine Verbindung zum POP3-Server \"mailhost\", Port 995:\rDas "
                            "Zertifikat des Servers wurde nicht angenommen.\rDas Zertifikat ist "
                            "selbst ausgestellt und von keiner bekannten Zertifizierungsstelle "
                            "bestätigt.\rName und Passwort wurden nicht gesendet."));
    // "close" is the only call: the certificate is not accepted, and the socket sends nothing.
    QCOMPARE(rig.socket.calls, QStringList{"close"});
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QVERIFY(!rig.window.tickRunning);
    QVERIFY(rig.window.buttonEnabled.value(0));
    QVERIFY(rig.session.Record().ListComplete);
    // The log says who ended the attempt, and why.
    QVERIFY(rig.log.text().endsWith(
        QStringLiteral("     [ Zertifikat von „mailhost“, Port 995 nicht angenommen "
                       "(SHA-256-Fingerabdruck ") +
        FingerprintA +
        QStringLiteral("): Die Verbindung wird abgebrochen, Postfachname und Passwort wurden "
                       "nicht gesendet ]\r\n\r\n")));
    // Two checks, through the trust API and in the raw settings file, because an empty result from
    // the API alone would also come from a value stored under a key the API does not read.
    QCOMPARE(CertificateTrust::KeptFingerprint(QStringLiteral("mailhost"), 995), QString());
    QVERIFY(!SettingsSandbox::fileContents().contains("CERT"));
}

// The answer is queued before the certificate arrives, because the question is asked within
// presentCertificate.
void TestCertificateGate::jaKeepsTheFingerprintAndGoesOn() {
    TlsRig rig;
    rig.prompts.answerNext(Prompts::Answer::Yes);
    rig.socket.presentCertificate(Problem());

    // With "Ja" there is only the question and no error message afterwards.
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.socket.calls, QStringList{"accept certificate"});
    QVERIFY(rig.window.tickRunning);
    // Reading the raw key pins down the store layout: group "Boxfeger", prefix "CERT_", then host
    // and port joined by ":".
    QCOMPARE(SettingsSandbox::openStore().value(QStringLiteral("Boxfeger/CERT_mailhost:995")),
             QVariant(FingerprintA));

    // After the certificate is accepted, the greeting leads to CAPA as the first command, so the
    // log-on goes on as usual.
    rig.socket.inject(QStringLiteral("+OK ready\r\n"));
    QCOMPARE(rig.socket.sent, QStringList{"CAPA\r\n"});
}

// Each row keeps a fingerprint for some host and port, and the certificate presented is always A
// for mailhost:995. The rows show the comparison rules: the host name is compared without case,
// the port must match, and the fingerprint must match exactly, so A in lower case counts as
// another certificate.
void TestCertificateGate::keptFingerprintPassesWithoutQuestion_data() {
    QTest::addColumn<QString>("keptFor");
    QTest::addColumn<int>("keptPort");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("asked");
    QTest::newRow("same") << "mailhost" << 995 << FingerprintA << false;
    QTest::newRow("host in other case") << "MailHost" << 995 << FingerprintA << false;
    QTest::newRow("changed certificate") << "mailhost" << 995 << FingerprintB << true;
    QTest::newRow("kept for another port") << "mailhost" << 1995 << FingerprintA << true;
    QTest::newRow("kept for another host") << "mailhost2" << 995 << FingerprintA << true;
    QTest::newRow("lower-case fingerprint") << "mailhost" << 995 << FingerprintA.toLower() << true;
}

void TestCertificateGate::keptFingerprintPassesWithoutQuestion() {
    QFETCH(QString, keptFor);
    QFETCH(int, keptPort);
    QFETCH(QString, kept);
    QFETCH(bool, asked);
    // The fingerprint is kept before the rig exists, so it is in the store when the session looks
    // for it.
    CertificateTrust::Trust(keptFor, keptPort, kept);
    TlsRig rig;
    rig.socket.presentCertificate(Problem());

    // In the asked rows nothing is queued, so the question ends in a refusal.
    if (asked) {
        QCOMPARE(rig.prompts.shown.size(), 2);
        QVERIFY(rig.prompts.shown.first().text.contains(FingerprintA));
        QCOMPARE(rig.socket.calls, QStringList{"close"});
        // "Nein" leaves what was kept before as it was.
        QCOMPARE(CertificateTrust::KeptFingerprint(keptFor, keptPort), kept);
    } else {
        // A match skips the question: no prompt is shown, the certificate is accepted at once, and
        // the reply tick goes on.
        QVERIFY(rig.prompts.shown.isEmpty());
        QCOMPARE(rig.socket.calls, QStringList{"accept certificate"});
        QVERIFY(rig.window.tickRunning);
    }
}

// Another certificate than the one trusted for the server and port: the question says so first
// and shows both fingerprints; only "Ja" replaces the kept one.
void TestCertificateGate::changedCertificateNamesBothFingerprints() {
    // The two answers are tried in turn. The store is cleared on each pass because init runs only
    // once for this test function; without clearing, FingerprintA kept by "Ja" would remain in the
    // store.
    for (const Prompts::Answer answer : {Prompts::Answer::No, Prompts::Answer::Yes}) {
        SettingsSandbox::clear();
        CertificateTrust::Trust(QStringLiteral("mailhost"), 995, FingerprintB);
        TlsRig rig;
        rig.prompts.answerNext(answer);
        rig.socket.presentCertificate(Problem(FingerprintA));

        // The question for a changed certificate has its own text, with the warning first and the
        // kept and new fingerprints on separate lines.
        const FakePrompts::Shown& question = rig.prompts.shown.first();
        QCOMPARE(question.icon, Prompts::Icon::Question);
        QCOMPARE(question.buttons, Prompts::Buttons::YesNoDefaultNo);
        QCOMPARE(question.text,
                 QStringLiteral("Der POP3-Server „mailhost“, Port 995 zeigt ein anderes "
                                "Zertifikat als das, dem Sie für diesen Server und Port bisher "
                                "vertraut haben. Das kann auf einen Angriff auf dem Weg zum "
                                "Server hindeuten, aber auch darauf, dass der Anbieter sein "
                                "Zertifikat erneuert hat.\r\rDas neue Zertifikat ließ sich nicht "
                                "prüfen:\rDas Zertifikat ist selbst ausgestellt und von keiner "
                                "bekannten Zertifizierungsstelle bestätigt.\r\rAusgestellt für: "
                                "mail.example.org\rBisheriger SHA-256-Fingerabdruck:\r") +
                     FingerprintB + QStringLiteral("\rNeuer SHA-256-Fingerabdruck:\r") +
                     FingerprintA +
                     QStringLiteral("\r\rSoll künftig dem neuen Zertifikat statt dem bisherigen "
                                    "vertraut werden? Antworten Sie nur dann mit „Ja“, wenn Sie "
                                    "den neuen Fingerabdruck beim Anbieter Ihres Postfachs "
                                    "geprüft haben."));
        // "Ja" accepts the certificate and replaces B with A. "Nein" closes the socket, keeps B
        // and writes the refusal to the log.
        const bool yes = answer == Prompts::Answer::Yes;
        QCOMPARE(rig.socket.calls, QStringList{yes ? "accept certificate" : "close"});
        QCOMPARE(CertificateTrust::KeptFingerprint(QStringLiteral("mailhost"), 995),
                 yes ? FingerprintA : FingerprintB);
        QCOMPARE(rig.log.text().contains(QStringLiteral("nicht angenommen")), !yes);
    }
}

// A kept fingerprint is the program's own data, but the settings file can be edited: what it
// holds reaches the question as plain, one-line text.
void TestCertificateGate::keptFingerprintShownAsText() {
    // The kept value holds a CR and a U+202E. Each becomes "?", so the line reads "AB?CD?" and the
    // question keeps the "\r" lines it was built with.
    CertificateTrust::Trust(QStringLiteral("mailhost"), 995, QStringLiteral("AB\rCD\u202E"));
    TlsRig rig;
    rig.socket.presentCertificate(Problem());
    QVERIFY(rig.prompts.shown.first().text.contains(
        QStringLiteral("\rBisheriger SHA-256-Fingerabdruck:\rAB?CD?\rNeuer")));
}

// A successful handshake adds exactly one log line, naming the protocol, the subject and the
// issuer, and asks nothing.
void TestCertificateGate::handshakeGivesOneInfoLine() {
    TlsRig rig;
    // The log before the handshake is saved, so only the text added after it is compared.
    const QString before = rig.log.text();
    rig.socket.finishHandshake(QStringLiteral("TLS 1.3"), QStringLiteral("pop.example.org"),
                               QStringLiteral("Beispiel-CA"));
    QCOMPARE(rig.log.text().mid(before.size()),
             QStringLiteral("     [ Verschlüsselte Verbindung (TLS 1.3), Zertifikat für "
                            "pop.example.org, ausgestellt von Beispiel-CA ]\r\n\r\n"));
    QVERIFY(rig.prompts.shown.isEmpty());
}

// A failed TLS handshake gives one error message and ends the attempt; not even CAPA goes out.
void TestCertificateGate::failedHandshakeEndsWithItsMessage() {
    TlsRig rig;
    rig.socket.failConnect(Pop3Socket::ConnectError::TlsHandshake);
    QCOMPARE(rig.prompts.shown.size(), 1);
    QCOMPARE(rig.prompts.lastText(),
             QStringLiteral("Keine Verbindung zum POP3-Server \"mailhost\", Port 995:\rDie "
                            "verschlüsselte Verbindung (TLS) kam nicht zustande: Der Server "
                            "spricht auf diesem Port kein TLS oder nur eine veraltete Version "
                            "davon."));
    QCOMPARE(rig.window.status, QStringLiteral(" Abbruch wegen Fehler"));
    QVERIFY(rig.socket.sent.isEmpty());
}

// QSettings reads "/" and "\" in a key as group separators, so Key must turn them into something
// else. Otherwise the server name "a/b\c=d" would create subgroups. The checks afterwards show one
// top group, no subgroup in it and exactly the single key from Key, which still reads back the
// same fingerprint.
void TestCertificateGate::trustKeysStayInTheirOwnPlace() {
    // A server name cannot reach into another key or group of the store.
    const QString key = CertificateTrust::Key(QStringLiteral("a/b\\c=d"), 995);
    QVERIFY(!key.contains(QLatin1Char('/')));
    QVERIFY(!key.contains(QLatin1Char('\\')));
    CertificateTrust::Trust(QStringLiteral("a/b\\c=d"), 995, FingerprintA);
    QCOMPARE(CertificateTrust::KeptFingerprint(QStringLiteral("a/b\\c=d"), 995), FingerprintA);
    QSettings store = SettingsSandbox::openStore();
    QCOMPARE(store.childGroups(), QStringList{"Boxfeger"});
    store.beginGroup(QStringLiteral("Boxfeger"));
    QCOMPARE(store.childGroups(), QStringList());
    QCOMPARE(store.childKeys(), QStringList{key});
}

// Letters of any script stay as they are. Format characters (Cf), control characters (Cc) and line
// or paragraph separators each become "?".
void TestCertificateGate::certificateTextShownAsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain name") << "mail.example.org"
                                << "mail.example.org";
    QTest::newRow("letters beyond ASCII and outside the BMP stay")
        << QStringLiteral("Müller-Straße 😀 例え") << QStringLiteral("Müller-Straße 😀 例え");
    // Format characters (Cf).
    QTest::newRow("right-to-left override")
        << QStringLiteral("mail\u202Egro.elpmaxe") << QStringLiteral("mail?gro.elpmaxe");
    QTest::newRow("embeddings, pop and isolates")
        << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u2066e\u2067f\u2068g\u2069h")
        << QStringLiteral("a?b?c?d?e?f?g?h");
    QTest::newRow("direction marks")
        << QStringLiteral("x\u200Ey\u200Fz\u061C") << QStringLiteral("x?y?z?");
    QTest::newRow("zero-width characters and BOM")
        << QStringLiteral("p\u200Ba\u200Cy\u200Dp\u2060a\uFEFFl") << QStringLiteral("p?a?y?p?a?l");
    QTest::newRow("soft hyphen") << QStringLiteral("pay\u00ADpal") << QStringLiteral("pay?pal");
    // U+E0041 takes two UTF-16 units but gives a single "?", so the replacement works on code
    // points and not on halves of a surrogate pair.
    QTest::newRow("tag character outside the BMP, one mark for the pair")
        << QStringLiteral("a\U000E0041b") << QStringLiteral("a?b");
    // Control characters (Cc) and separators.
    QTest::newRow("line breaks and tab") << "eins\rzwei\ndrei\tvier"
                                         << "eins?zwei?drei?vier";
    // The array and its explicit size keep the embedded NULs in the string. 0x85 and 0x9B are C1
    // controls, and 0x7F is DEL.
    const char16_t controls[] = {u'a', 0, u'b', 0x7F, u'c', 0x85, u'd', 0x9B, u'e'};
    QTest::newRow("NUL, DEL and C1 controls")
        << QStringView(controls, std::size(controls)).toString() << QStringLiteral("a?b?c?d?e");
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a?b?c");
}

// Shown is tested directly, apart from any session, on each row's text.
void TestCertificateGate::certificateTextShownAsText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(CertificateText::Shown(text), shown);
}

// The name read from the certificate reaches the question with its override shown as "?": the
// line reads as it is written, and the question's own line breaks stay.
void TestCertificateGate::reversingSubjectStaysInItsLine() {
    // isNull is checked first, so a certificate that fails to parse fails here and not later in a
    // comparison that would mislead.
    const QSslCertificate certificate(ReversingCertificate, QSsl::Pem);
    QVERIFY(!certificate.isNull());
    QCOMPARE(certificate.subjectInfo(QSslCertificate::CommonName).value(0),
             QStringLiteral("mail\u202Egro.elpmaxe"));
    // The certificate is self-signed, so its issuer name holds the same override and becomes the
    // same "?" text as the subject.
    QCOMPARE(CertificateText::Subject(certificate), QStringLiteral("mail?gro.elpmaxe"));
    QCOMPARE(CertificateText::Issuer(certificate), QStringLiteral("mail?gro.elpmaxe"));

    TlsRig rig;
    // The problem is built from the real certificate through CertificateText, so the override
    // reaches the session by the same path as a certificate from a server would.
    rig.socket.presentCertificate(
        {QStringLiteral("Der Aussteller des Zertifikats ist keine bekannte "
                        "Zertifizierungsstelle."),
         CertificateText::Fingerprint(certificate), CertificateText::Subject(certificate)});
    QCOMPARE(rig.prompts.shown.size(), 2);
    // Splitting at the question's "\r" breaks shows that the name is still one whole line after
    // "Ausgestellt für: ".
    const QStringList lines = rig.prompts.shown.first().text.split(QLatin1Char('\r'));
    QVERIFY(lines.contains(QStringLiteral("Ausgestellt für: mail?gro.elpmaxe")));
    QVERIFY(!rig.prompts.shown.first().text.contains(QChar(0x202E)));
}

// The tests need no widgets, so they run without a GUI application.
QTEST_GUILESS_MAIN(TestCertificateGate)
#include "tst_certificategate.moc"
