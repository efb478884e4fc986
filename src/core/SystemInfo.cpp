#include "SystemInfo.h"

#include "AppInfo.h"
#include "LogScrub.h"

#include <platform/OsInfo.h>

#include <QProcess>
#include <QTextStream>

namespace SystemInfo {

QString platformName()
{
    return platform::platformName();
}

QString osVersionCode()
{
    return platform::osVersionCode();
}

bool isSecretName(const QString &name)
{
    static const char *const markers[] = {"TOKEN", "KEY", "SECRET", "PASS", "AUTH",
                                          "COOKIE", "SESSION", "CREDENTIAL"};
    const QString upper = name.toUpper();
    for (const char *marker : markers) {
        if (upper.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

QString systemDescription(const QStringList &environment)
{
    QString text;
    QTextStream out(&text);
    out << AppInfo::version << "\n";
    out << platformName() << "\n";
    out << osVersionCode() << "\n";
    for (const QString &entry : environment) {
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? entry : entry.left(eq);
        // Problem reports leave the machine: keep the name, drop the secret,
        // and whatever the name, drop the credentials of an address
        // (http_proxy=http://user:password@proxy:3128).
        if (eq >= 0 && isSecretName(name))
            out << name << "=<hidden>\n";
        else
            out << LogScrub::credentials(entry) << "\n";
    }
    out.flush();
    return text;
}

QString systemDescription()
{
    return systemDescription(QProcess::systemEnvironment());
}

} // namespace SystemInfo
