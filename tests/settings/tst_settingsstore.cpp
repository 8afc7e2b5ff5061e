/*
 * Checks the settings functions against a sandboxed settings file that init empties before each
 * test. Values read back as text whatever type was saved, a missing key yields its default as
 * text, every key is written under one Boxfeger group, and deleting one key leaves the others
 * alone. The file is also opened directly through QSettings to see the group and key names the
 * functions write.
 */
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/settingssandbox.h"

#include <QTest>

using KVSAMMLUNG::DeleteSettingValue;
using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

class TestSettingsStore : public QObject {
    Q_OBJECT

private slots:
    // Emptied before each test so that a value saved by one test does not show up in the next.
    void init() { SettingsSandbox::clear(); }

    void missingKeyGivesDefaultAsText();
    void savedValueIsReadBackAsText();
    void everyKeyLivesInTheProgramsSection();
    void deleteRemovesOnlyThatKey();
};

void TestSettingsStore::missingKeyGivesDefaultAsText() {
    // An int default comes back converted, so -1 gives the text "-1".
    QCOMPARE(GetSettingValue(SettingKeys::Top, -1), QStringLiteral("-1"));
    QCOMPARE(GetSettingValue(SettingKeys::PORT, 110), QStringLiteral("110"));
    QCOMPARE(GetSettingValue(SettingKeys::PASS, QString()), QString());
    QCOMPARE(GetSettingValue(SettingKeys::POP3, QStringLiteral("pop3.example.com")),
             QStringLiteral("pop3.example.com"));
}

void TestSettingsStore::savedValueIsReadBackAsText() {
    // The int 995 and later the text "3125" both read back as text.
    SaveSettingValue(SettingKeys::PORT, 995);
    QCOMPARE(GetSettingValue(SettingKeys::PORT, 110), QStringLiteral("995"));
    SaveSettingValue(SettingKeys::PORT, QStringLiteral("3125"));
    QCOMPARE(GetSettingValue(SettingKeys::PORT, 110), QStringLiteral("3125"));

    // Blanks at the ends and an empty text survive as stored; an empty value is no default.
    SaveSettingValue(SettingKeys::POP3, QStringLiteral(" pop.example.org "));
    QCOMPARE(GetSettingValue(SettingKeys::POP3, QString()), QStringLiteral(" pop.example.org "));
    SaveSettingValue(SettingKeys::MBOX, QString());
    // An empty saved value is returned as empty, not replaced by the default "x".
    QCOMPARE(GetSettingValue(SettingKeys::MBOX, QStringLiteral("x")), QString());
}

void TestSettingsStore::everyKeyLivesInTheProgramsSection() {
    const QStringList keys = {SettingKeys::POP3, SettingKeys::PORT,    SettingKeys::MBOX,
                              SettingKeys::PASS, SettingKeys::TIMEOUT, SettingKeys::Top,
                              SettingKeys::Left, SettingKeys::Width,   SettingKeys::Height};
    // Each key is given its index, so _Height, the ninth, holds 8.
    for (qsizetype i = 0; i < keys.size(); ++i)
        SaveSettingValue(keys[i], i);

    QSettings store = SettingsSandbox::openStore();
    // A single top-level group: no key lands outside the Boxfeger section.
    QCOMPARE(store.childGroups(), QStringList{QStringLiteral("Boxfeger")});
    QVERIFY(store.fileName().endsWith(QStringLiteral("/Kvarlo Software/Boxfeger.conf")));
    store.beginGroup(QStringLiteral("Boxfeger"));
    // The window position and size keys are stored with a leading underscore.
    QStringList expected = {
        QStringLiteral("POP3"),  QStringLiteral("PORT"),    QStringLiteral("MBOX"),
        QStringLiteral("PASS"),  QStringLiteral("TIMEOUT"), QStringLiteral("_Top"),
        QStringLiteral("_Left"), QStringLiteral("_Width"),  QStringLiteral("_Height")};
    QStringList found = store.childKeys();
    // childKeys does not keep the save order, so both lists are sorted before comparing.
    expected.sort();
    found.sort();
    QCOMPARE(found, expected);
    QCOMPARE(store.value(QStringLiteral("_Height")).toString(), QStringLiteral("8"));
}

void TestSettingsStore::deleteRemovesOnlyThatKey() {
    SaveSettingValue(SettingKeys::PASS, QStringLiteral("00410123"));
    SaveSettingValue(SettingKeys::MBOX, QStringLiteral("anna"));
    DeleteSettingValue(SettingKeys::PASS);
    // Deleting a key that is already gone leaves the default in force and MBOX intact.
    DeleteSettingValue(SettingKeys::PASS);
    QCOMPARE(GetSettingValue(SettingKeys::PASS, QStringLiteral("gone")), QStringLiteral("gone"));
    QCOMPARE(GetSettingValue(SettingKeys::MBOX, QString()), QStringLiteral("anna"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
