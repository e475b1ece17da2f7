#pragma once
// The outside tools that judge our GOST signatures (openssl, the certificate script) run with a
// private OpenSSL configuration that loads the gost engine; the system's is not touched.
#include "support/TestUtil.h"

#include <QProcess>

namespace testutil {

// Writes that configuration to path and returns path.
inline QString writeGostOpensslConf(const QString& path)
{
    writeAll(path, "openssl_conf = openssl_def\n[openssl_def]\nengines = engine_section\n"
                   "[engine_section]\ngost = gost_section\n[gost_section]\nengine_id = gost\n"
                   "default_algorithms = ALL\n");
    return path;
}

inline RunResult runWithOpensslConf(const QString& program, const QStringList& args, const QString& conf)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OPENSSL_CONF"), conf);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace testutil
