/*
 * Checks the lookup of translated texts, the filling of placeholders, plural forms, the choice of
 * a language from the environment, and helpers for trimming, counting and parsing text. The
 * current language is shared by the whole process, and so are environment variables, so the
 * fixture returns to English after each test and `ScopedEnvironment` puts changed variables back.
 * Tests that need damaged catalogues build a temporary resource directory and point
 * `SLIVERINE_RESOURCES` at it before calling `setLanguage`.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/foundation/Localization.hpp"
#include "platform/foundation/Log.hpp"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    void set(const char* name, std::optional<std::string> value) {
        // Only the first change of a name saves the old value. Later calls in a loop would
        // otherwise overwrite it with a value the test itself had set.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // Copied into a string, because the pointer from `getenv` may stop being valid once
            // the environment changes.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            // An empty optional means the variable did not exist before, so it is removed; setting
            // it to an empty text would leave a different environment behind.
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

struct LocalizationTest : ::testing::Test {
    // Runs before `env` is destroyed, so the language is reset while the test's variables are
    // still in place, and they are restored afterwards.
    ~LocalizationTest() override { setLanguage("en"); }
    ScopedEnvironment env;
};

}  // namespace

TEST_F(LocalizationTest, TranslatesInEveryCatalogueLanguage) {
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"tr", {"Sliverine'den Çık", "Ayarlar…"}},        {"es", {"Salir de Sliverine", "Ajustes…"}},
        {"pt", {"Encerrar Sliverine", "Ajustes…"}},       {"fr", {"Quitter Sliverine", "Réglages…"}},
        {"de", {"Sliverine beenden", "Einstellungen …"}}, {"it", {"Esci da Sliverine", "Impostazioni…"}},
        {"ja", {"Sliverineを終了", "設定…"}},             {"zh-Hans", {"退出 Sliverine", "设置…"}},
        {"ko", {"Sliverine 종료", "설정…"}},
    };
    // Makes a newly added catalogue fail here until it gets a row. With equal sizes, a language
    // missing from the table would make `at` throw.
    ASSERT_EQ(expected.size(), catalogueLanguages().size());
    for (const auto& lang : catalogueLanguages()) {
        setLanguage(lang);
        EXPECT_EQ(currentLanguage(), lang);
        EXPECT_EQ(localized("Quit Sliverine"), expected.at(lang).first) << lang;
        EXPECT_EQ(localized("Settings…"), expected.at(lang).second) << lang;
    }
}

TEST_F(LocalizationTest, MissingTextsUnknownLanguagesAndEnglishFallBack) {
    setLanguage("de");
    EXPECT_EQ(localized("A text nobody translated"), "A text nobody translated");
    // Gettext catalogues store their header under the empty message id, so an ordinary lookup
    // would return that header.
    EXPECT_EQ(localized(""), "");  // not the catalogue's header
    setLanguage("en");
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_EQ(localized("Quit Sliverine"), "Quit Sliverine");
    // Names must match a catalogue exactly: "DE" is not taken for "de", nor "zh-Hant" for
    // "zh-Hans". Mapping locale names to languages is the job of `languageForLocaleName`.
    for (const char* unknown : {"xx", "DE", "zh-Hant", ""}) {
        setLanguage(unknown);
        EXPECT_EQ(currentLanguage(), "en") << unknown;
        EXPECT_EQ(localized("Quit Sliverine"), "Quit Sliverine") << unknown;
    }
}

TEST_F(LocalizationTest, FillsTheIntegerAndTextPlaceholders) {
    setLanguage("de");
    // The English text with its placeholder is the lookup key, and the value goes into the
    // translation: the number 3 ends up in "Arbeitsbereich 3".
    EXPECT_EQ(localizedFormat("Workspace %lld", 3LL), "Arbeitsbereich 3");
    // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not
    // fit a `long long` literal.
    EXPECT_EQ(localizedFormat("Workspace %lld", -9223372036854775807LL - 1), "Arbeitsbereich -9223372036854775808");
    EXPECT_EQ(localizedFormat("Main display · %@", "27-inch, 2560 × 1440"), "Hauptbildschirm · 27-inch, 2560 × 1440");
    // A value is inserted as it is, never read as a placeholder itself.
    EXPECT_EQ(localizedFormat("Main display · %@", "%lld %@"), "Hauptbildschirm · %lld %@");
    setLanguage("ko");
    EXPECT_EQ(localizedFormat("Workspace %lld", 12LL), "작업 공간 12");
    setLanguage("en");
    EXPECT_EQ(localizedFormat("Key %lld", 53LL), "Key 53");
}

TEST_F(LocalizationTest, CountsTakeTheFormOfTheirLanguagesPluralRule) {
    struct Case {
        std::string language;
        long long count;
        std::string expected;
    };
    // French uses the singular for 0, where English and German use the plural, and Japanese has
    // one form for all counts. Spanish 21 and German 3000000001 end in 1 but are plural; the
    // latter also exceeds the signed 32-bit range, so a narrowed count would show.
    const std::vector<Case> cases = {
        {"en", 1, "1 display"},           {"en", 0, "0 displays"},          {"en", 2, "2 displays"},
        {"de", 1, "1 Bildschirm"},        {"de", 2, "2 Bildschirmen"},      {"de", 0, "0 Bildschirmen"},
        {"fr", 0, "0 écran"},             {"fr", 1, "1 écran"},             {"fr", 2, "2 écrans"},
        {"pt", 1, "1 monitor"},           {"pt", 3, "3 monitores"},         {"es", 21, "21 pantallas"},
        {"ja", 1, "1台のディスプレイ"}, {"ja", 4, "4台のディスプレイ"}, {"de", 3'000'000'001LL, "3000000001 Bildschirmen"},
    };
    for (const auto& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(localizedPlural("%lld display", "%lld displays", c.count), c.expected) << c.language << " " << c.count;
    }
    setLanguage("it");
    EXPECT_EQ(localizedPlural("%lld window", "%lld windows", 1), "1 finestra");
    EXPECT_EQ(localizedPlural("%lld window", "%lld windows", 2), "2 finestre");
    setLanguage("de");
    // With no translation, the two English texts are chosen by the English rule: the first for 1,
    // the second for 7.
    EXPECT_EQ(localizedPlural("A thing %lld", "%lld things nobody translated", 1), "A thing 1") << "English for a missing text";
    EXPECT_EQ(localizedPlural("A thing %lld", "%lld things nobody translated", 7), "7 things nobody translated");
}

TEST_F(LocalizationTest, SystemLanguageComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        std::string expected;
    };
    // The variables are consulted in column order: `LANGUAGE`, `LC_ALL`, `LC_MESSAGES`, `LANG`. A
    // `LANGUAGE` list without a usable entry lets the later ones decide: "ru" falls through to
    // `ja_JP.UTF-8` and gives "ja".
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en"},
        {std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", "de"},
        {std::nullopt, std::nullopt, "fr_FR.UTF-8", "de_DE.UTF-8", "fr"},
        {std::nullopt, "it_IT", "fr_FR.UTF-8", "de_DE.UTF-8", "it"},
        {"ru:pt_BR:de", "it_IT", std::nullopt, std::nullopt, "pt"},  // the first list entry with a catalogue
        {"ru", std::nullopt, std::nullopt, "ja_JP.UTF-8", "ja"},
        {std::nullopt, std::nullopt, std::nullopt, "ru_RU.UTF-8", "en"},
        {std::nullopt, "C", std::nullopt, "de_DE.UTF-8", "en"},  // LC_ALL wins, even as "C"
        {std::nullopt, std::nullopt, std::nullopt, "zh_CN.UTF-8", "zh-Hans"},
    };
    for (const auto& c : cases) {
        // All four are set or removed on each pass, so neither the previous row nor the shell that
        // started the tests can influence the result.
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(systemLanguage(), c.expected) << c.language.value_or("-") << " " << c.lang.value_or("-");
        // No explicit language means following the system, so the current language must come out
        // the same as `systemLanguage()`.
        setLanguage(std::nullopt);
        EXPECT_EQ(currentLanguage(), c.expected);
    }
    env.set("LANGUAGE", std::nullopt);
    env.set("LC_ALL", std::nullopt);
    env.set("LC_MESSAGES", std::nullopt);
    env.set("LANG", "zh_SG.UTF-8");
    setLanguage(std::nullopt);
    EXPECT_EQ(localized("Quit Sliverine"), "退出 Sliverine");

    // Region, encoding and modifier are dropped, so "de_DE.UTF-8@euro" gives "de". Chinese is the
    // exception: its region or script decides, and names for the traditional script get no
    // language instead of the simplified catalogue.
    const std::map<std::string, std::string> names = {
        {"zh_CN", "zh-Hans"}, {"zh-Hans", "zh-Hans"}, {"zh-Hans-CN", "zh-Hans"}, {"zh", "zh-Hans"},
        {"zh_TW", ""},        {"zh-Hant", ""},        {"zh_HK.UTF-8", ""},       {"pt_BR", "pt"},
        {"pt-PT", "pt"},      {"de_DE.UTF-8@euro", "de"}, {"en_GB", "en"},       {"tr_TR", "tr"},
        {"ko_KR.eucKR", "ko"}, {"C", ""},             {"POSIX", ""},             {"", ""},
    };
    for (const auto& [name, lang] : names) EXPECT_EQ(languageForLocaleName(name), lang) << name;
}

TEST_F(LocalizationTest, UnreadableOrMissingCataloguesReadAsEnglish) {
    // `mkdtemp` needs the six trailing X characters and replaces them in place, hence a modifiable
    // string and `data()`.
    std::string pattern = (fs::temp_directory_path() / "sliverine-l10n-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    fs::create_directories(dir / "l10n" / "fr" / "LC_MESSAGES");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // `setLanguage` looks at it.
    std::ofstream(dir / "l10n" / "fr" / "LC_MESSAGES" / "sliverine.mo") << "not a catalogue";
    env.set("SLIVERINE_RESOURCES", dir.string());

    // Has to exist before the language is set, since the messages checked below come from that
    // step.
    LogCapture log;
    setLanguage("fr");
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_EQ(localized("Quit Sliverine"), "Quit Sliverine");
    EXPECT_TRUE(log.contains("cannot be read"));
    // The French file exists but is no catalogue, while Italian has no file at all. The log tells
    // the two apart, though both end in English.
    setLanguage("it");
    EXPECT_EQ(currentLanguage(), "en");
    EXPECT_TRUE(log.contains("No text catalogue for it"));
    fs::remove_all(dir);
}

TEST_F(LocalizationTest, ATranslationThatDropsItsPlaceholderIsNotUsed) {
    std::string pattern = (fs::temp_directory_path() / "sliverine-l10n-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    const fs::path messages = dir / "l10n" / "es" / "LC_MESSAGES";
    fs::create_directories(messages);
    // Both Spanish texts lack the placeholder of their English originals, one for a number and one
    // for a text.
    std::ofstream(dir / "es.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                    "msgid \"%lld windows\"\nmsgstr \"ventanas\"\n\n"
                                    "msgid \"Main display · %@\"\nmsgstr \"Pantalla principal\"\n";
    // Compiles the catalogue with gettext's `msgfmt`, so that tool must be installed where the
    // tests run.
    const std::string command = "msgfmt -o '" + (messages / "sliverine.mo").string() + "' '" + (dir / "es.po").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    env.set("SLIVERINE_RESOURCES", dir.string());
    setLanguage("es");
    EXPECT_EQ(localized("%lld windows"), "ventanas");
    // Plain lookup returns the translation as it is, but filling it in would lose the value:
    // "ventanas" has no place for the 4. The English text is used instead.
    EXPECT_EQ(localizedFormat("%lld windows", 4LL), "4 windows");
    EXPECT_EQ(localizedFormat("Main display · %@", "Dell"), "Main display · Dell");
    fs::remove_all(dir);
}

TEST_F(LocalizationTest, LookupsWhileTheLanguageChangesOnAnotherThread) {
    std::atomic<bool> stop{false};
    std::thread switcher([&] {
        for (int i = 0; i < 200; ++i) setLanguage(i % 2 ? "ja" : "fr");
        stop = true;
    });
    int seen = 0;
    while (!stop) {
        const std::string t = localized("Quit Sliverine");
        // Any one complete text will do, including the English from before the first switch. A
        // mixture of two or a damaged string would show that lookup and switch got in each other's
        // way.
        EXPECT_TRUE(t == "Sliverineを終了" || t == "Quitter Sliverine" || t == "Quit Sliverine") << t;
        ++seen;
    }
    // The thread uses `stop` by reference, so it has to finish before this function returns.
    switcher.join();
    EXPECT_GT(seen, 0);
}

TEST(TextHelpers, TrimCountTransformAndParse) {
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \t\n 0.5 \r\n"), "0.5");
    // Unicode spaces and line separators count as whitespace as well, but only at the ends; the
    // space inside "mid dle" stays.
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\u3000\u00a0\u2028mid dle\u2029\u0085"), "mid dle");
    EXPECT_EQ(trimmingWhitespaceAndNewlines(" \n "), "");
    EXPECT_EQ(trimmingWhitespaceAndNewlines("\xff ok \xfe"), "\xff ok \xfe");  // bytes that are no text stay

    EXPECT_EQ(fullwidthToHalfwidth("１２０％ ＡＢＣ　ｘ"), "120% ABC x");
    EXPECT_EQ(fullwidthToHalfwidth("0.5"), "0.5");

    EXPECT_EQ(characterCount(""), 0);
    EXPECT_EQ(characterCount("abc"), 3);
    EXPECT_EQ(characterCount("e\u0301"), 1);              // e + combining accent
    // Counts what a reader sees as one character: three emoji held together by two joiners are
    // five code points but count as 1. In the next line the flag's two code points count as one,
    // which makes 3 with the two characters after it.
    EXPECT_EQ(characterCount("\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1);  // a family emoji
    EXPECT_EQ(characterCount("🇩🇪設定"), 3);

    struct Case {
        const char* text;
        const char* language;
        std::optional<double> expected;
    };
    // The language decides what the separators mean: "1.234,5" is 1234.5 in German, while "0,5" is
    // refused in English. The whole text must be a number apart from surrounding whitespace, and
    // the result must be finite, so 1e400 is refused as too large.
    const Case cases[] = {
        {"0.5", "en", 0.5},      {" 0.5\n", "en", 0.5},   {"0,5", "de", 0.5},       {"0,5", "fr", 0.5},
        {"1.234,5", "de", 1234.5}, {"1,234.5", "en", 1234.5}, {"-2", "ja", -2.0},    {"0.75", "zh-Hans", 0.75},
        {"0,5", "en", std::nullopt}, {"0.5", "de", std::nullopt}, {"12abc", "en", std::nullopt},
        {"", "en", std::nullopt},  {"∞", "en", std::nullopt},   {"NaN", "en", std::nullopt}, {"1e400", "en", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLocalizedDouble(c.text, c.language), c.expected) << c.text << " in " << c.language;

    setLanguage("de");
    EXPECT_EQ(parseLocalizedDouble("0,25", ""), 0.25);  // the current language
    // This test has no fixture to reset the shared language, so it does so itself.
    setLanguage("en");
}
