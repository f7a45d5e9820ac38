// Runs the built widget host for what it answers without showing anything.

#include "support/printers.h"
#include "support/time_limits.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using quillet::testing::timeLimit;

TEST(HostProgramTest, AnswersHelpVersionAndAnUnusableProfileWithoutStarting)
{
    // Help and version end with status 0 and print to standard output; unusable arguments end with
    // 2 and a message on standard error. An empty profile name is refused in both spellings, and
    // leaves two blanks in the message where the name would be. Only the start of each stream is
    // compared, so an empty string here accepts any output.
    const struct {
        QStringList arguments;
        int status;
        QByteArray out; // the start of what it prints
        QByteArray err;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage: quillet-widgets [options]\n", ""},
        {{QStringLiteral("-h")}, 0, "Usage: quillet-widgets [options]\n", ""},
        {{QStringLiteral("--version")}, 0, "Quillet Widgets " QUILLET_VERSION "\n", ""},
        {{QStringLiteral("-profile"), QStringLiteral("../work")}, 2, "", "The profile name ../work is not usable"},
        {{QStringLiteral("-profile"), QString()}, 2, "", "The profile name  is not usable"},
        {{QStringLiteral("--profile=")}, 2, "", "The profile name  is not usable"},
        {{QStringLiteral("--frobnicate")}, 2, "", "Unknown option: --frobnicate"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess host;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Settings and data are redirected to the temporary folder to keep the run apart from the
        // user's own.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(QUILLET_WIDGET_HOST), c.arguments);
        // A host that started up instead of answering would not exit, and fails here.
        ASSERT_TRUE(host.waitForFinished(timeLimit(10000)));
        // The exit code has a meaning only after a normal exit.
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), c.status);
        EXPECT_TRUE(host.readAllStandardOutput().startsWith(c.out));
        EXPECT_TRUE(host.readAllStandardError().startsWith(c.err));
    }
}
