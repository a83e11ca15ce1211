/*
 * Checks the one-line titles and symbol names that ActionTexts derives for every kind of
 * KeyAction: typed text, opened addresses, applications, files, scripts, system actions, shortcuts
 * and deck actions. Each check is a data-driven pair: the _data function builds an action and its
 * expected text, and the matching slot calls ActionTexts::title or ActionTexts::symbol and
 * compares the result. The rows pin down the shortening rules: prefixes, scheme stripping,
 * counting by characters as the user sees them, and the trailing ellipsis. One test passes its own
 * name lookup to title() to show that only desktop-entry paths are looked up, and how blank or
 * absent names fall back to the file name.
 */
#include "bindings/ActionTexts.h"

#include <QTest>

class TestActionTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titles_data();
    void titles();
    void applicationTitlesUseTheDesktopName_data();
    void applicationTitlesUseTheDesktopName();
    void symbols_data();
    void symbols();
};

void TestActionTexts::titles_data()
{
    QTest::addColumn<KeyAction>("action");
    QTest::addColumn<QString>("title");

    // Eighteen ASCII letters: exactly the longest typed text that is shown whole.
    const QString ascii18 = QStringLiteral("abcdefghijklmnopqr");
    const QString hangul19 = QStringLiteral("가나다라마바사아자차카타파하거너더러머");
    // Thumbs-up with a skin tone: two code points, four UTF-16 units, one character.
    const QString thumbs = QStringLiteral("👍🏽");
    // Family: four people joined by zero-width joiners, one character.
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    // A Hangul syllable written as conjoining jamo (ㅎ ㅏ ㄴ): one character.
    const QString jamo = QStringLiteral("\u1112\u1161\u11AB");

    QTest::newRow("text 18 in full") << KeyAction(MacroAction::typeText(ascii18, false)) << "입력 · " + ascii18;
    // Nineteen characters keep the first 18 plus an ellipsis; pressReturn set to true adds nothing
    // to the title.
    QTest::newRow("text 19 cut to 18") << KeyAction(MacroAction::typeText(ascii18 + "s", true))
                                       << "입력 · " + ascii18 + "…";
    // Hangul is counted per syllable; left(18) matches here only because each of these syllables
    // is one UTF-16 unit.
    QTest::newRow("Hangul 19") << KeyAction(MacroAction::typeText(hangul19, false))
                               << "입력 · " + hangul19.left(18) + "…";
    // Eighteen thumbs-up are 72 UTF-16 units yet still shown whole, because the limit counts
    // characters.
    QTest::newRow("emoji 18") << KeyAction(MacroAction::typeText(thumbs.repeated(18), false))
                              << "입력 · " + thumbs.repeated(18);
    // Seventeen thumbs-up plus two families make 19 characters; the cut falls after the first
    // family, which stays whole instead of being split at a joiner.
    QTest::newRow("emoji 19") << KeyAction(MacroAction::typeText(thumbs.repeated(17) + family + family, false))
                              << "입력 · " + thumbs.repeated(17) + family + "…";
    // Nineteen syllables are 57 code points; the cut keeps 18 syllables, 54 code points.
    QTest::newRow("jamo 19") << KeyAction(MacroAction::typeText(jamo.repeated(19), false))
                             << "입력 · " + jamo.repeated(18) + "…";
    // Every line break, "\r\n" included, becomes one space: "a\nb\r\nc" gives "a b c".
    QTest::newRow("line feeds") << KeyAction(MacroAction::typeText("a\nb\r\nc", false)) << "입력 · a b c";
    // Empty text still gets the prefix with its trailing space.
    QTest::newRow("empty text") << KeyAction(MacroAction::typeText("", false)) << "입력 · ";

    // An https scheme is stripped from a macro address before display.
    QTest::newRow("macro https") << KeyAction(MacroAction::openURL("https://claude.ai/new")) << "열기 · claude.ai/new";
    // After the http scheme is stripped, 22 characters remain and are shown whole; the next row's
    // 23 are cut to 22 plus an ellipsis, so addresses have a limit of 22, not 18.
    QTest::newRow("macro 22") << KeyAction(MacroAction::openURL("http://abcdefghijklmnopqrstuv"))
                              << "열기 · abcdefghijklmnopqrstuv";
    QTest::newRow("macro 23") << KeyAction(MacroAction::openURL("abcdefghijklmnopqrstuvw"))
                              << "열기 · abcdefghijklmnopqrstuv…";
    // Without a name lookup, a desktop-entry path shows its file name minus the .desktop
    // extension.
    QTest::newRow("macro app") << KeyAction(MacroAction::openApp("/usr/share/applications/org.gnome.Nautilus.desktop"))
                               << "앱 · org.gnome.Nautilus";

    QTest::newRow("link https") << KeyAction(LinkAction::openURL("https://example.com")) << "웹 · example.com";
    // Stripping matches the scheme's exact case, so an upper-case scheme stays in the title.
    QTest::newRow("link capital scheme kept")
        << KeyAction(LinkAction::openURL("HTTPS://Example.com")) << "웹 · HTTPS://Example.com";
    QTest::newRow("link every scheme, https first")
        << KeyAction(LinkAction::openURL("http://https://a https://b")) << "웹 · a b";
    // Link addresses share the 22-character limit: host and path are cut after their 22nd
    // character.
    QTest::newRow("link long") << KeyAction(LinkAction::openURL("https://docs.claude.com/en/home/long"))
                               << "웹 · docs.claude.com/en/hom…";
    // The trailing slash is dropped and the extension removed from the last path component.
    QTest::newRow("link app") << KeyAction(LinkAction::openApp("/Applications/Safari.app/")) << "앱 · Safari";
    QTest::newRow("link app without extension") << KeyAction(LinkAction::openApp("/usr/bin/firefox")) << "앱 · firefox";
    // A leading dot is not taken as an extension, so the name is kept whole.
    QTest::newRow("link app hidden name") << KeyAction(LinkAction::openApp("/opt/.hidden")) << "앱 · .hidden";
    // Files keep every extension; only applications lose theirs.
    QTest::newRow("link file keeps extension")
        << KeyAction(LinkAction::openFile("/home/u/backup.tar.gz")) << "열기 · backup.tar.gz";
    QTest::newRow("link folder") << KeyAction(LinkAction::openFile("/home/u/문서/")) << "열기 · 문서";
    // Script names are shown in full, with no length limit.
    QTest::newRow("link shortcut not shortened")
        << KeyAction(LinkAction::runScript("아주 긴 이름의 단축어 스크립트 그대로 보여주기"))
        << "스크립트 · 아주 긴 이름의 단축어 스크립트 그대로 보여주기";
    // A system link shows the system action's own title, with no prefix.
    QTest::newRow("link system") << KeyAction(LinkAction::system(SystemAction::volumeDown)) << "볼륨 내리기";

    // A shortcut's title is its stored display string, unchanged.
    QTest::newRow("shortcut display") << KeyAction(ShortcutKey{12, 0x140000, "⌃⌘Q"}) << "⌃⌘Q";
    QTest::newRow("deck action") << KeyAction(RuraAction(RuraAction::newChat)) << "새 채팅";
}

void TestActionTexts::titles()
{
    QFETCH(KeyAction, action);
    QFETCH(QString, title);
    // The one-argument title() does no desktop name lookup.
    QCOMPARE(ActionTexts::title(action), title);
}

void TestActionTexts::applicationTitlesUseTheDesktopName_data()
{
    QTest::addColumn<KeyAction>("action");
    QTest::addColumn<QString>("title");

    const QString nautilus = QStringLiteral("/usr/share/applications/org.gnome.Nautilus.desktop");
    const QString unnamed = QStringLiteral("/usr/share/applications/org.example.Unnamed.desktop");
    const QString blank = QStringLiteral("/usr/share/applications/blank.desktop");
    // A name from the lookup replaces the file name, for link and macro applications alike.
    QTest::newRow("link entry") << KeyAction(LinkAction::openApp(nautilus)) << "앱 · 파일";
    QTest::newRow("macro entry") << KeyAction(MacroAction::openApp(nautilus)) << "앱 · 파일";
    // When the lookup returns no value, the file name without its extension is used.
    QTest::newRow("entry the desktop cannot name")
        << KeyAction(LinkAction::openApp(unnamed)) << "앱 · org.example.Unnamed";
    // A name made only of spaces counts as no name, so the file name is shown.
    QTest::newRow("blank name") << KeyAction(MacroAction::openApp(blank)) << "앱 · blank";
    // Only desktop entries are named by the desktop: a program keeps its file name.
    QTest::newRow("program") << KeyAction(LinkAction::openApp("/usr/bin/firefox")) << "앱 · firefox";
}

void TestActionTexts::applicationTitlesUseTheDesktopName()
{
    QFETCH(KeyAction, action);
    QFETCH(QString, title);
    // Records every path the lookup is asked about, for the loop after the comparison.
    QStringList asked;
    const ActionTexts::ApplicationNames names = [&asked](const QString& path) -> std::optional<QString> {
        asked << path;
        if (path.endsWith(QStringLiteral("/org.gnome.Nautilus.desktop")))
            return QStringLiteral("파일");
        if (path.endsWith(QStringLiteral("/blank.desktop")))
            return QStringLiteral("  ");
        if (path == QStringLiteral("/usr/bin/firefox"))
            return QStringLiteral("Firefox");
        return std::nullopt;
    };
    QCOMPARE(ActionTexts::title(action, names), title);
    // Every path that was looked up must be a desktop entry, so the program row must ask nothing
    // even though the lookup would answer it.
    for (const QString& path : std::as_const(asked))
        QVERIFY(path.endsWith(QStringLiteral(".desktop")));
}

void TestActionTexts::symbols_data()
{
    QTest::addColumn<KeyAction>("action");
    QTest::addColumn<QString>("symbol");
    // A default-constructed shortcut still gets the shortcut symbol; here the symbol depends on
    // the kind of action alone.
    QTest::newRow("shortcut") << KeyAction(ShortcutKey{}) << "command";
    QTest::newRow("rura") << KeyAction(RuraAction(RuraAction::usagePanel)) << "gauge.with.needle";
    QTest::newRow("macro typeText") << KeyAction(MacroAction::typeText("x", false)) << "text.cursor";
    QTest::newRow("macro openURL") << KeyAction(MacroAction::openURL("x")) << "safari";
    QTest::newRow("macro openApp") << KeyAction(MacroAction::openApp("/x")) << "app";
    QTest::newRow("link openApp") << KeyAction(LinkAction::openApp("/x")) << "app";
    QTest::newRow("link openURL") << KeyAction(LinkAction::openURL("x")) << "safari";
    QTest::newRow("link openFile") << KeyAction(LinkAction::openFile("/x")) << "folder";
    QTest::newRow("link runShortcut") << KeyAction(LinkAction::runScript("x")) << "wand.and.stars";
    // One symbol per system action, in allCases() order; indexing by value() requires value() to
    // run from 0 to 10 in that order.
    const char* systemSymbols[] = {
        "moon", "bell",          "rectangle.on.rectangle", "display",        "powersleep",       "lock",
        "tv",   "speaker.slash", "speaker.wave.3",         "speaker.wave.1", "camera.viewfinder"};
    for (SystemAction a : SystemAction::allCases()) {
        // addRow formats each row tag from the raw name, so the eleven rows are named after their
        // cases.
        QTest::addRow("link system %s", qPrintable(a.rawValue()))
            << KeyAction(LinkAction::system(a)) << QString::fromLatin1(systemSymbols[a.value()]);
    }
}

void TestActionTexts::symbols()
{
    QFETCH(KeyAction, action);
    QFETCH(QString, symbol);
    QCOMPARE(ActionTexts::symbol(action), symbol);
}

QTEST_GUILESS_MAIN(TestActionTexts)
#include "tst_ActionTexts.moc"
