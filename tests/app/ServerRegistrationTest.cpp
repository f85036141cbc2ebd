/*
 * Registers and unregisters the program inside a temporary directory and compares the stored
 * result with tables of expected keys, values and files. RegisterServer and UnregisterServer take
 * a SettingsStore for the registry part and ServerPaths for the executable, the interface file and
 * the activation folder, and they return a list of failures that is empty on success. The fixture
 * reads keys back through the store, while activation files are read from disk. Several tests
 * change or block one part between calls to see that it is mended or told without holding up the
 * rest. The last table checks how a parsed command line selects the registration step.
 */
#include "app/ServerRegistration.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/FileStamps.h"
#include "support/ReadOnlyDirectory.h"
#include "support/TemporaryDirectory.h"

namespace calden {
namespace {

// Kept without a parent key, unlike the constants below, because it serves both as a key name
// under "AppID" and as the value that points there.
constexpr const char* kAppId = "{24AFA93B-A38A-4420-BA53-93E639C071F1}";
constexpr const char* kCallbackClass = "CLSID\\{90238734-3AF1-4C1A-A216-6422E5D2D2CF}";
constexpr const char* kTranslateClass = "CLSID\\{B55018D9-A650-4D61-A0DB-78F1BE0FB279}";
constexpr const char* kApplicationClass = "CLSID\\{EA121A57-83F5-459B-8AD1-929253A01C34}";
constexpr const char* kTypeLibVersion = "TypeLib\\{825640D2-7F34-4F59-B61A-16CDD8A4465E}\\1.0";

using KeySet = std::set<std::string>;

// Every key a registration writes, parents included.
KeySet RegisteredKeys() {
    // Each level is an entry of its own because classesKeys() reports every level and the sets are
    // compared for equality. The application class has a shorter list than the two classes below:
    // no versioned name, no "Programmable" and no "TypeLib".
    KeySet keys = {
        "AppID",
        std::string("AppID\\") + kAppId,
        "AppID\\Calden.EXE",
        "Calden.Application",
        "Calden.Application\\CLSID",
        "CLSID",
        kApplicationClass,
        std::string(kApplicationClass) + "\\ProgID",
        std::string(kApplicationClass) + "\\LocalServer32",
        "TypeLib",
        "TypeLib\\{825640D2-7F34-4F59-B61A-16CDD8A4465E}",
        kTypeLibVersion,
        std::string(kTypeLibVersion) + "\\0",
        std::string(kTypeLibVersion) + "\\0\\linux",
        std::string(kTypeLibVersion) + "\\FLAGS",
        std::string(kTypeLibVersion) + "\\HELPDIR",
    };
    // Each pair adds eleven keys, six here and five in the inner loop, which with the sixteen
    // above makes 38. "Calden.Callback", for example, also brings "Calden.Callback.1" and
    // "Calden.Callback.1\CLSID".
    for (const auto& [progId, classKey] :
         {std::pair{"Calden.Callback", kCallbackClass}, {"Calden.TranlateObj", kTranslateClass}}) {
        const std::string versioned = std::string(progId) + ".1";
        keys.insert({progId, std::string(progId) + "\\CLSID", std::string(progId) + "\\CurVer",
                     versioned, versioned + "\\CLSID", classKey});
        for (const char* sub :
             {"ProgID", "VersionIndependentProgID", "Programmable", "LocalServer32", "TypeLib"})
            keys.insert(std::string(classKey) + "\\" + sub);
    }
    return keys;
}

// The store and the paths all lie below one temporary directory, so a test can stamp that
// directory to see every file a registration touches.
class ServerRegistrationTest : public testing::Test {
protected:
    // Gives each key below HKEY_CLASSES_ROOT as a full path relative to it; the root itself is not
    // in the set.
    KeySet classesKeys() {
        KeySet keys;
        collect("", keys);
        return keys;
    }

    // Reads the key's default value when no name is given. A key that cannot be opened gives
    // nullopt, which differs from any expected string, the empty one included.
    std::optional<std::string> value(const std::string& path, const std::string& name = "") {
        RegistryKey key;
        if (settings.openKey(HKEY_CLASSES_ROOT, path, KeyAccess::Read, &key) != RegStatus::Ok)
            return std::nullopt;
        return key.readString(name, 4096);
    }

    // A failed ASSERT leaves only this helper, not the test that called it; the test is still
    // marked as failed.
    void createKeys(const KeySet& keys) {
        for (const std::string& path : keys) {
            RegistryKey key;
            ASSERT_EQ(settings.createKey(HKEY_CLASSES_ROOT, path, &key), RegStatus::Ok) << path;
        }
    }

    std::string serviceFile(const std::string& busName) const {
        return paths.activationDirectory + "/" + busName + ".service";
    }

    // Declared first because the store and the paths are built from it, and so destroyed after
    // them.
    test::TemporaryDirectory root;
    SettingsStore settings{test::HivesIn(root)};
    // Spaces, quotes and backslashes must survive the registry script's string syntax.
    ServerPaths paths{root.file("opt/my \"apps\"\\bin/calden"),
                      root.file("share/calden/Calden.interfaces.xml"),
                      root.file("data/dbus-1/services")};

private:
    // Walks depth first and adds a child before its own children. At the root the path is empty
    // and the name stands alone, giving "CLSID" and not "\CLSID"; the next level then gives
    // "CLSID\{...}". A key that cannot be opened ends its branch without an error.
    void collect(const std::string& path, KeySet& keys) {
        RegistryKey key;
        if (settings.openKey(HKEY_CLASSES_ROOT, path, KeyAccess::Read, &key) != RegStatus::Ok)
            return;
        for (const std::string& name : key.subKeyNames()) {
            const std::string child = path.empty() ? name : path + "\\" + name;
            keys.insert(child);
            collect(child, keys);
        }
    }
};

TEST_F(ServerRegistrationTest, UnregisterLeavesTheSharedKeysAndWhatOtherProgramsRegistered) {
    struct Case {
        const char* name;
        // Only the deepest keys are listed; the loop below works out their parents.
        KeySet before;
    };
    const Case cases[] = {
        {"empty hive", {}},
        {"other programs' entries",
         {".txt", "CLSID\\{00000000-1111-2222-3333-444444444444}\\LocalServer32",
          "TypeLib\\{55555555-6666-7777-8888-999999999999}", "AppID\\Other.EXE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the hive beneath the store that stays open across the cases. The comparison
        // before registering confirms that the store sees the file gone, so no keys of the first
        // case reach the second.
        std::filesystem::remove(test::HivesIn(root).classesFile);
        // Every backslash marks the end of a parent: "TypeLib\{5555...}" adds "TypeLib" and then
        // itself, and a path with two backslashes adds two parents. ".txt" has none and adds only
        // itself.
        KeySet before;
        for (const std::string& path : c.before) {
            // The parents come along.
            for (auto at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
                before.insert(path.substr(0, at));
            before.insert(path);
        }
        createKeys(c.before);
        ASSERT_EQ(classesKeys(), before);

        RegisterServer(settings, paths);
        KeySet registered = before;
        // Takes over the keys not yet present. Shared ones such as "CLSID" are in both sets in the
        // second case and count once.
        registered.merge(RegisteredKeys());
        EXPECT_EQ(classesKeys(), registered);

        UnregisterServer(settings, paths);
        KeySet kept = before;
        // These two stay even if the registration itself created them, so the empty hive ends with
        // exactly two keys. "TypeLib" disappears there but stays in the second case, where another
        // library's key lies below it.
        kept.insert({"AppID", "CLSID"});
        EXPECT_EQ(classesKeys(), kept);
    }
}

TEST_F(ServerRegistrationTest, WritesTheValuesOfEveryEntryAndReplacesStaleClassKeys) {
    // An older registration left an in-process server in the class key, which is written afresh.
    createKeys({std::string(kTranslateClass) + "\\InprocServer32"});

    RegisterServer(settings, paths);

    const std::string executable = paths.executable;
    const std::string appId = kAppId;
    // Each row is a key, a value name and the expected text; an empty name means the default
    // value. The "HELPDIR" row expects the folder of the interface file:
    // "share/calden/Calden.interfaces.xml" gives "share/calden".
    const struct {
        std::string key;
        std::string name;
        std::string expected;
    } values[] = {
        {std::string("AppID\\") + kAppId, "", "Calden"},
        {"AppID\\Calden.EXE", "AppID", appId},
        {"Calden.TranlateObj.1", "", "TranlateObj Class"},
        {"Calden.TranlateObj.1\\CLSID", "", "{B55018D9-A650-4D61-A0DB-78F1BE0FB279}"},
        {"Calden.TranlateObj\\CurVer", "", "Calden.TranlateObj.1"},
        {kTranslateClass, "", "TranlateObj Class"},
        {kTranslateClass, "AppID", appId},
        {std::string(kTranslateClass) + "\\ProgID", "", "Calden.TranlateObj.1"},
        {std::string(kTranslateClass) + "\\VersionIndependentProgID", "", "Calden.TranlateObj"},
        {std::string(kTranslateClass) + "\\LocalServer32", "", executable},
        {std::string(kTranslateClass) + "\\TypeLib", "", "{825640D2-7F34-4F59-B61A-16CDD8A4465E}"},
        {"Calden.Callback\\CLSID", "", "{90238734-3AF1-4C1A-A216-6422E5D2D2CF}"},
        {kCallbackClass, "", "Callback Class"},
        {std::string(kCallbackClass) + "\\LocalServer32", "", executable},
        {"Calden.Application\\CLSID", "", "{EA121A57-83F5-459B-8AD1-929253A01C34}"},
        {std::string(kApplicationClass) + "\\ProgID", "", "Calden.Application"},
        {std::string(kApplicationClass) + "\\LocalServer32", "", executable},
        {kTypeLibVersion, "", "Calden"},
        {std::string(kTypeLibVersion) + "\\0\\linux", "", paths.interfaceFile},
        {std::string(kTypeLibVersion) + "\\FLAGS", "", "0"},
        {std::string(kTypeLibVersion) + "\\HELPDIR", "", root.file("share/calden")},
    };
    for (const auto& v : values)
        EXPECT_EQ(value(v.key, v.name), v.expected) << v.key << " " << v.name;

    // The table can only compare values that exist. This key must be there and hold none, so it is
    // opened directly.
    RegistryKey programmable;
    ASSERT_EQ(settings.openKey(HKEY_CLASSES_ROOT, std::string(kCallbackClass) + "\\Programmable",
                               KeyAccess::Read, &programmable),
              RegStatus::Ok);
    EXPECT_TRUE(programmable.valueNames().empty());
    // Shows that the class key was replaced as a whole: writing the new values over the old key
    // would have left this subkey in place.
    EXPECT_FALSE(classesKeys().contains(std::string(kTranslateClass) + "\\InprocServer32"));
}

TEST_F(ServerRegistrationTest, WritesOnlyWhatDiffersFromTheStoredRegistration) {
    // The baseline for all cases. Without it, "nothing changed" would report the hive and three
    // activation files as added.
    RegisterServer(settings, paths);
    const std::string classesFile = "data/calden/classes.reg";
    const std::string localServer = std::string(kTranslateClass) + "\\LocalServer32";
    struct Case {
        const char* name;
        // Damages one part of the stored registration, or nothing. It runs before the stamps are
        // taken, so its own writes are not counted.
        std::function<void()> change;
        // One line per file, relative to the temporary directory: "written" for a file whose stamp
        // changed, "added" for one that was not there. An empty string means that no file was
        // touched.
        std::string written; // what the next registration writes, as ChangedFiles says it
    };
    const Case cases[] = {
        {"nothing changed", [] {}, ""},
        {"a class names another local server",
         [&] {
             RegistryKey key;
             settings.openKey(HKEY_CLASSES_ROOT, localServer, KeyAccess::Write, &key);
             key.setString("", "/old/calden");
         },
         "written " + classesFile + "\n"},
        {"a class key holds more than the registration",
         [&] { createKeys({std::string(kCallbackClass) + "\\InprocServer32"}); },
         "written " + classesFile + "\n"},
        {"a name is missing",
         [&] { settings.deleteKeyTree(HKEY_CLASSES_ROOT, "Calden.TranlateObj"); },
         "written " + classesFile + "\n"},
        {"an activation file names another program",
         [&] { root.write("data/dbus-1/services/Calden.Callback.service", "[D-BUS Service]\n"); },
         "written data/dbus-1/services/Calden.Callback.service\n"},
        {"an activation file is missing",
         [&] { std::filesystem::remove(serviceFile("Calden.Application")); },
         "added data/dbus-1/services/Calden.Application.service\n"},
    };
    // Taken once, before the first case, so that every case must return to this state and no
    // damage can slip into the next one.
    const KeySet registered = classesKeys();
    const std::string activation = test::ReadFileContent(serviceFile("Calden.Callback"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Must stand between the change and the registration. In the last case the removed file is
        // absent from these stamps, which is why its return reads as "added" and not as "written".
        const test::FileStamps before = test::StampFilesIn(root.path());
        RegisterServer(settings, paths);
        EXPECT_EQ(test::ChangedFiles(before, test::StampFilesIn(root.path())), c.written);
        // The stamps only tell which files were written; these checks tell that the content is
        // right again, whichever part the case had damaged.
        EXPECT_EQ(classesKeys(), registered);
        EXPECT_EQ(value(localServer), paths.executable);
        EXPECT_EQ(test::ReadFileContent(serviceFile("Calden.Callback")), activation);
        EXPECT_TRUE(std::filesystem::exists(serviceFile("Calden.Application")));
    }

    // Removing what is not there writes nothing either.
    UnregisterServer(settings, paths);
    // Stamped after the first removal, so that only the second one is measured.
    const test::FileStamps removed = test::StampFilesIn(root.path());
    UnregisterServer(settings, paths);
    EXPECT_EQ(test::ChangedFiles(removed, test::StampFilesIn(root.path())), "");
}

TEST_F(ServerRegistrationTest, ActivationFilesStartTheExecutableQuotedWhenItNeedsIt) {
    // The bus reads "\\" as one backslash, then splits the line as a shell would: a path that
    // needs it goes in single quotes, a quote in it as '\''.
    const struct {
        std::string executable;
        // The text between "Exec=" and the switch, as it stands in the file. For
        // "/opt/it's/calden" the quoting closes, adds an escaped quote and opens again; the
        // backslash of that escape is doubled for the file, giving '/opt/it'\\''s/calden'. The
        // plain first path gets no quotes at all.
        std::string exec;
    } cases[] = {
        {"/opt/calden/bin/calden", "/opt/calden/bin/calden"},
        {"/opt/my apps/calden", "'/opt/my apps/calden'"},
        {"/opt/a \"b\" $x`y`\\calden", "'/opt/a \"b\" $x`y`\\\\calden'"},
        {"/opt/it's/calden", "'/opt/it'\\\\''s/calden'"},
        {"/opt/\xC3\xBC\tx/calden", "'/opt/\xC3\xBC\tx/calden'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        // Each row registers over the files of the row before, so the content checks also show
        // that the old path is replaced.
        paths.executable = c.executable;
        EXPECT_EQ(RegisterServer(settings, paths), RegistrationFailures{});
        // The name inside the file equals the file's own name without ".service". The switch
        // follows outside the quotes, so it remains an argument of its own. The two classes start
        // with -Embedding and the application with -Automation.
        EXPECT_EQ(test::ReadFileContent(serviceFile("Calden.TranlateObj")),
                  "[D-BUS Service]\nName=Calden.TranlateObj\nExec=" + c.exec + " -Embedding\n");
        EXPECT_EQ(test::ReadFileContent(serviceFile("Calden.Callback")),
                  "[D-BUS Service]\nName=Calden.Callback\nExec=" + c.exec + " -Embedding\n");
        EXPECT_EQ(test::ReadFileContent(serviceFile("Calden.Application")),
                  "[D-BUS Service]\nName=Calden.Application\nExec=" + c.exec + " -Automation\n");
    }

    EXPECT_EQ(UnregisterServer(settings, paths), RegistrationFailures{});
    for (const char* name : {"Calden.TranlateObj", "Calden.Callback", "Calden.Application"})
        EXPECT_FALSE(std::filesystem::exists(serviceFile(name))) << name;
    // Only the program's own files go; the folder may hold those of others.
    EXPECT_TRUE(std::filesystem::is_directory(paths.activationDirectory));
}

TEST_F(ServerRegistrationTest, EveryPartThatCannotBeWrittenIsToldAndTheRestIsWritten) {
    using Reason = RegistrationFailure::Reason;
    // Running as root ignores permission bits: a regular file where a directory belongs makes
    // the writes fail for everyone.
    const std::string blocker = root.write("blocker", "a file, not a directory");
    // The header is valid but the key line lacks its closing bracket, so the hive exists and can
    // be opened as a file, yet cannot be parsed.
    const std::string damaged = "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\A\n";
    // Both blocked paths run through a regular file, so neither the folder nor the hive can be
    // created there.
    const std::string blockedServices = blocker + "/services";
    const std::string blockedHive = blocker + "/classes.reg";
    const std::string classesFile = test::HivesIn(root).classesFile;
    struct Case {
        const char* name;
        // Receives this case's own copies, so redirecting a folder or a hive does not affect the
        // later cases.
        std::function<void(ServerPaths&, HiveLocations&)> setUp;
        // Compared by position, so the order counts: "Calden.TranlateObj", "Calden.Callback", then
        // "Calden.Application".
        std::vector<std::pair<Reason, std::string>> failures; // reason and file
        // These two describe the state after registering and vary independently: a blocked hive
        // still gets its activation files, and a blocked folder still gets its registry keys.
        bool hiveWritten;
        bool activationWritten;
        bool hiveDamaged = false;
    };
    const Case cases[] = {
        {"everything in place", [](ServerPaths&, HiveLocations&) {}, {}, true, true},
        {"the activation folder cannot be made",
         [&](ServerPaths& p, HiveLocations&) { p.activationDirectory = blockedServices; },
         {{Reason::NotWritable, blockedServices + "/Calden.TranlateObj.service"},
          {Reason::NotWritable, blockedServices + "/Calden.Callback.service"},
          {Reason::NotWritable, blockedServices + "/Calden.Application.service"}},
         true,
         false},
        {"the classes hive cannot be written",
         [&](ServerPaths&, HiveLocations& h) { h.classesFile = blockedHive; },
         {{Reason::NotWritable, blockedHive}},
         false,
         true},
        {"the classes hive is damaged",
         [&](ServerPaths&, HiveLocations&) { root.write("data/calden/classes.reg", damaged); },
         {{Reason::Damaged, classesFile}},
         false,
         true,
         true},
        // Neither a script line nor an activation file can hold it: nothing names that path.
        {"the program's path holds a line break",
         [&](ServerPaths& p, HiveLocations&) { p.executable = root.file("new\nline/calden"); },
         {{Reason::PathNotRegistrable, root.file("new\nline/calden")}},
         true,
         false},
        {"the program's path is not UTF-8",
         [&](ServerPaths& p, HiveLocations&) { p.executable = root.file("latin\xE9/calden"); },
         {{Reason::PathNotRegistrable, root.file("latin\xE9/calden")}},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before setUp, which in the damaged case writes its hive into this folder.
        // Without it, files left by an earlier case could pass for newly written ones.
        std::filesystem::remove_all(root.file("data"));
        ServerPaths casePaths = paths;
        HiveLocations hives = test::HivesIn(root);
        c.setUp(casePaths, hives);
        // Built only after setUp, because the store takes its hive locations when it is
        // constructed.
        SettingsStore caseSettings(hives);

        const RegistrationFailures failures = RegisterServer(caseSettings, casePaths);
        // An ASSERT, since the loop indexes both lists and would run past the shorter one.
        ASSERT_EQ(failures.size(), c.failures.size());
        for (std::size_t i = 0; i < failures.size(); ++i) {
            EXPECT_EQ(failures[i].reason, c.failures[i].first);
            EXPECT_EQ(failures[i].file, c.failures[i].second);
        }
        // Only the case with the blocked activation folder has three failures, one for each file.
        if (c.failures.size() == 3) { // the system says why a file was not written
            EXPECT_FALSE(failures.front().detail.empty());
        }
        RegistryKey key;
        // This key does not hold the program's path, so it is expected even where that path cannot
        // be registered.
        EXPECT_EQ(caseSettings.openKey(HKEY_CLASSES_ROOT, "AppID\\Calden.EXE", KeyAccess::Read,
                                       &key) == RegStatus::Ok,
                  c.hiveWritten);
        // Looks in the fixture's folder, not in the case's. With the blocked folder this also
        // shows that nothing was written to the usual place instead.
        EXPECT_EQ(std::filesystem::exists(serviceFile("Calden.Callback")), c.activationWritten);

        // Unregistering takes away what was written, whatever the program's path.
        const RegistrationFailures removed = UnregisterServer(caseSettings, casePaths);
        // Only a hive that cannot be changed counts as a failure here. Activation files that were
        // never written are not reported, so the blocked folder and the unregistrable paths expect
        // zero.
        EXPECT_EQ(removed.size(), c.hiveWritten ? 0U : 1U) << "a hive that cannot be changed";
        if (c.hiveDamaged) {
            // A hive that cannot be parsed may still hold the user's entries, so neither
            // registering nor unregistering may overwrite it.
            EXPECT_EQ(test::ReadFileContent(classesFile), damaged) << "it keeps its content";
        }
        // Any status but Ok will do: the key is gone from a hive that could be changed, and cannot
        // be opened in the blocked or damaged one.
        EXPECT_NE(
            caseSettings.openKey(HKEY_CLASSES_ROOT, "AppID\\Calden.EXE", KeyAccess::Read, &key),
            RegStatus::Ok);
        EXPECT_FALSE(std::filesystem::exists(serviceFile("Calden.Callback")));
    }
}

TEST_F(ServerRegistrationTest, AnActivationFileThatCannotBeRemovedIsTold) {
    // Puts the three files in place first; with nothing to remove, the removal would report no
    // failure.
    RegisterServer(settings, paths);
    const test::ReadOnlyDirectory readOnly(paths.activationDirectory);
    // Permission bits do not bind every user, root for one, so the test is skipped where the
    // folder still accepts writes.
    if (!readOnly.refusesWrites())
        GTEST_SKIP() << "this system lets the test write into any folder";
    const RegistrationFailures failures = UnregisterServer(settings, paths);
    // One failure per activation file and none for the hive, which lies in another folder. The
    // count also shows that the first failure does not stop the other removals.
    ASSERT_EQ(failures.size(), 3U);
    EXPECT_EQ(failures[0].reason, RegistrationFailure::Reason::NotWritable);
    EXPECT_EQ(failures[0].file, serviceFile("Calden.TranlateObj"));
    EXPECT_FALSE(failures[0].detail.empty());
}

TEST(RegistrationStepTest, FollowsTheCommandLine) {
    // The rows fix the precedence: being started for a client comes before removing, removing
    // before writing, and writing without ending is left for a command line with none of these
    // switches.
    const struct {
        std::vector<std::string> arguments;
        RegistrationStep expected;
    } cases[] = {
        {{}, RegistrationStep::WriteAndRun},
        {{"project.qmx"}, RegistrationStep::WriteAndRun},
        {{"/RegServer"}, RegistrationStep::WriteAndEnd},
        {{"-register"}, RegistrationStep::WriteAndEnd},
        {{"/UNREGSERVER"}, RegistrationStep::Remove},
        {{"/Register", "-Unregister"}, RegistrationStep::Remove},
        {{"-Unregister", "/Register"}, RegistrationStep::Remove},
        // Started for a client: that comes first, whatever else the command line says.
        {{"-Embedding"}, RegistrationStep::Keep},
        {{"/Automation"}, RegistrationStep::Keep},
        {{"-Embedding", "/RegServer"}, RegistrationStep::Keep},
    };
    for (const auto& c : cases) {
        // Goes through the real parser, whose result holds flags and not their order. "/Register"
        // and "-Unregister" therefore set the same two flags either way round, and both rows
        // expect Remove.
        const RegistrationStep step = ChooseRegistrationStep(CommandLine::Parse(c.arguments));
        EXPECT_EQ(step, c.expected) << testing::PrintToString(c.arguments);
    }
}

} // namespace
} // namespace calden
