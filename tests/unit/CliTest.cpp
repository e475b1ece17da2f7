#include "support/TestUtil.h"

#include <gtest/gtest.h>

TEST(Cli, VersionAndSplitCode)
{
    const auto v = testutil::run({"--version"});
    EXPECT_EQ(v.exitCode, 0);
    EXPECT_TRUE(v.out.startsWith("Tarvenkol ")) << v.out.toStdString();

    QTemporaryDir dir;
    const QByteArray gs("\x1D");
    const auto r = testutil::run({"split-code", "--data-dir", dir.path(), "--inn", "7707083893",
                                  "(01)04601234567893(21)5Ab!xyz\\u001d93dGx4",
                                  "04601234567893ABCDEFG12345678", "AB7707083893CDEFGHIJKLMNO"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "0104601234567893215Ab!xyz\t" + gs +
                         "93dGx4\n04601234567893ABCDEFG\t12345678\n"
                         "AB7707083893CDEFGHIJKLMNO\t\n");

    const auto s = testutil::run({"split-code", "--scanner", "0104601234567893215Ab!xyz800512345693dGx4"});
    EXPECT_EQ(s.out, "0104601234567893215Ab!xyz\t" + gs + "8005123456" + gs + "93dGx4\n");

    const auto bad = testutil::run({"split-code"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.out.isEmpty());
    EXPECT_FALSE(bad.err.isEmpty());
}

TEST(Cli, EveryVerbHasItsHelp)
{
    for (const char* verb : {"split-code", "import", "lookup-inn", "set-secret", "crpt", "certs", "sign",
                             "send-doc", "check-codes", "labels"}) {
        const auto r = testutil::run({verb, "--help"});
        EXPECT_EQ(r.exitCode, 0) << verb;
        EXPECT_TRUE(r.out.startsWith("tarvenkol [--data-dir ПАПКА] " + QByteArray(verb)))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << verb;
    }
    const auto labels = testutil::run({"labels", "--help"});
    EXPECT_TRUE(labels.out.contains("\n  --printer ИМЯ ")) << labels.out.toStdString();
}
