#pragma once
#include "support/Stand.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// One stand and one set of test certificates for the whole integration binary.
struct NetFixture
{
    static QTemporaryDir& dir()
    {
        static QTemporaryDir d;
        return d;
    }
    static const testutil::TestCerts& certs()
    {
        static const testutil::TestCerts c = testutil::makeTestCerts(dir().filePath(QStringLiteral("certs")));
        return c;
    }
    // Certificates from another CA: a server presenting them must not be trusted.
    static const testutil::TestCerts& strangerCerts()
    {
        static const testutil::TestCerts c =
            testutil::makeTestCerts(dir().filePath(QStringLiteral("stranger")));
        return c;
    }
    static testutil::StandProcess& stand()
    {
        static testutil::StandProcess s;
        if (!s.running()) {
            EXPECT_TRUE(certs().ok) << "test certificates could not be made";
            EXPECT_TRUE(s.start(certs(), {}, {certs().caCert})) << "the stand did not start";
        }
        s.clearFaults();
        s.clearJournal();
        return s;
    }
};
