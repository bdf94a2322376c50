// Finding the AI command-line tool: the tool path alone when set, else PATH and the install
// folders, absolute and executable only.

#include "loupe/ai/command_line_tool_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using loupe::AiSettings;
using loupe::CommandLineToolLocator;

namespace {

// The locators built here see an environment holding PATH and HOME alone, both given by the test,
// so the settings of whoever runs the tests have no say. A tool is a small file named claude whose
// permissions decide whether it counts.
class ToolLocator : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    // A folder under the root, with the tool in it (executable or not) unless `tool` is false.
    QString Folder(const QString& name, bool tool = true, bool executable = true) const
    {
        const QString folder = m_root.filePath(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        if (tool) {
            QFile file(folder + QStringLiteral("/claude"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n");
            file.close();
            // Permissions are set outright because a file that QFile creates normally has no
            // execute bit.
            file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                           : QFile::ReadOwner | QFile::WriteOwner);
        }
        return folder;
    }

    CommandLineToolLocator With(const QString& path) const
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), path);
        // No test creates this home folder, so the install folders under it hold no tool.
        environment.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
        return CommandLineToolLocator(environment);
    }

    std::optional<QString> Find(const QString& path, const AiSettings& settings = AiSettings()) const
    {
        return With(path).Find(settings);
    }

    QTemporaryDir m_root;
};

} // namespace

TEST_F(ToolLocator, PathEntriesCountOnlyWhenAbsoluteAndTheFileExecutable)
{
    const QString empty = Folder(QStringLiteral("empty"), false);
    const QString quoted = Folder(QStringLiteral("with blank"));
    const QString plain = Folder(QStringLiteral("plain"), true, false);
    const QString later = Folder(QStringLiteral("later"));

    // The blanks and quotes around the entry are dropped, while the blank inside the folder's name
    // stays.
    EXPECT_EQ(Find(QStringLiteral(" \"") + quoted + QStringLiteral("\" ")), quoted + QStringLiteral("/claude"));
    // An entry without the tool, or with one that can't be executed, is passed over and the search
    // goes on to the third.
    EXPECT_EQ(
        Find(empty + QStringLiteral(":") + plain + QStringLiteral(":") + later), later + QStringLiteral("/claude"));

    // Relative entries would run whatever the current folder holds.
    const QString current = QDir::currentPath();
    // From the root, ".", "bin" and "./bin" would each reach an executable tool, so finding none
    // shows that the entries themselves were refused.
    ASSERT_TRUE(QDir::setCurrent(m_root.path()));
    Folder(QStringLiteral("bin"));
    Folder(QStringLiteral("."));
    // The quoted empty entry, the blank one and the empty one at the end must not stand for the
    // current folder either.
    EXPECT_EQ(Find(QStringLiteral(".:bin:./bin:\"\":  :")), std::nullopt);
    // The current folder belongs to the whole process, and this root is deleted with the fixture.
    QDir::setCurrent(current);
}

TEST_F(ToolLocator, FoldersAreSearchedOnceEachInOrder)
{
    const QString a = Folder(QStringLiteral("a"), false);
    const QString upper = m_root.filePath(QStringLiteral("A"));
    // PATH names the first folder three ways, plain, with a closing slash and in quotes, and it is
    // listed once. The upper-case folder is never created: candidates are listed whether or not
    // they exist.
    const QStringList folders
        = With(a + QStringLiteral(":") + a + QStringLiteral("/:\"") + a + QStringLiteral("\":") + upper)
              .CandidateFolders();
    const QString home = m_root.filePath(QStringLiteral("home"));
    // Folders differing in case are different folders here.
    EXPECT_EQ(folders,
        (QStringList{a, upper, home + QStringLiteral("/.claude/local"), home + QStringLiteral("/.local/bin"),
            QStringLiteral("/usr/local/bin"), QStringLiteral("/opt/homebrew/bin")}));
    // This PATH has one folder, so the expected text leaves out the second entry of the list
    // above.
    EXPECT_EQ(With(a).DescribeSearch(),
        QStringLiteral("Searched claude in folders ") + folders.mid(0, 1).join(QString()) + QStringLiteral(", ")
            + folders.mid(2).join(QStringLiteral(", ")));
}

TEST_F(ToolLocator, AToolPathAloneDecides)
{
    // A working tool waits on PATH throughout, so each nullopt below shows that a bad tool path
    // isn't made up for by a search.
    const QString onPath = Folder(QStringLiteral("onpath"));
    const QString own = Folder(QStringLiteral("own"));
    const QString plain = Folder(QStringLiteral("plain"), true, false);
    EXPECT_EQ(Find(onPath, AiSettings().WithToolPath(QStringLiteral("  ") + own + QStringLiteral("/claude "))),
        own + QStringLiteral("/claude"));
    EXPECT_EQ(Find(onPath, AiSettings().WithToolPath(own + QStringLiteral("/missing"))), std::nullopt);
    EXPECT_EQ(Find(onPath, AiSettings().WithToolPath(plain + QStringLiteral("/claude"))), std::nullopt);
    // A folder isn't accepted as the tool, even though it holds one.
    EXPECT_EQ(Find(onPath, AiSettings().WithToolPath(own)), std::nullopt);
    // A blank tool path is no tool path.
    EXPECT_EQ(Find(onPath, AiSettings().WithToolPath(QStringLiteral(" "))), onPath + QStringLiteral("/claude"));
}
