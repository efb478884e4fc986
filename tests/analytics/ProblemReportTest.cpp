#include <FotoriaService.h>
#include <TestMain.h>

#include <components/LogOutput.h>
#include <systray/LoggerReportDialog.h>

#include <core/Settings.h>
#include <core/User.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTextEdit>

using fotoria::test::FotoriaService;

class ProblemReportTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportReachesService_data();
    void reportReachesService();
    void dialogSendsAsServiceAccount();
    void failedUploadOnlyLogged_data();
    void failedUploadOnlyLogged();

private:
    QJsonObject onlyReport();

    FotoriaService m_service;
};

void ProblemReportTest::initTestCase()
{
    // Secrets in the environment must stay on this machine.
    qputenv("FOTORIA_TEST_API_TOKEN", "hunter2-token-value");
    qputenv("FOTORIA_TEST_DB_PASSWORD", "hunter2-password-value");
    qputenv("FOTORIA_TEST_HARMLESS", "plain-value");
    // Whatever the name, an address keeps its user and password to itself.
    qputenv("FOTORIA_TEST_MIRROR", "https://bob:hunter2-in-address@mirror.example/");

    QString error;
    QVERIFY2(m_service.start(&error), qPrintable(error));
    Settings::setValue(QStringLiteral("kServiceUrl"), m_service.baseUrl());
    Settings::setValue(QStringLiteral("kNetworkTimeout"), 3000);
}

void ProblemReportTest::init()
{
    Settings::remove(QStringLiteral("kLogCollectionUrl"));
    User::instance()->reset();
    m_service.clearFailures();
    m_service.clearJournal();
}

// Every report of a test went the one right way.
void ProblemReportTest::cleanup()
{
    for (const QJsonValue &value : m_service.journal("/inputs/")) {
        const QJsonObject entry = value.toObject();
        QCOMPARE(entry.value("path").toString(), QStringLiteral("/inputs/") + LogOutput::inputToken);
        QCOMPARE(entry.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(entry.value("headers").toObject().value("content-type").toString(),
            QStringLiteral("application/octet-stream"));
    }
}

QJsonObject ProblemReportTest::onlyReport()
{
    const QJsonArray entries = m_service.journal("/inputs/");
    return entries.size() == 1 ? entries.first().toObject().value("json").toObject() : QJsonObject();
}

void ProblemReportTest::reportReachesService_data()
{
    QTest::addColumn<QString>("collectionRoot");
    QTest::newRow("service host by default") << QString();
    QTest::newRow("own setting") << QStringLiteral("%1/");
}

void ProblemReportTest::reportReachesService()
{
    QFETCH(QString, collectionRoot);
    if (!collectionRoot.isEmpty()) {
        Settings::setValue(QStringLiteral("kLogCollectionUrl"), collectionRoot.arg(m_service.baseUrl()));
        Settings::setValue(QStringLiteral("kServiceUrl"), QStringLiteral("https://unused.invalid"));
    }

    const QString tail = QStringLiteral("line one\n-- WARNING: line two\n");
    const QString generated = LogOutput::generatedReport(tail);
    QVERIFY(generated.startsWith(QStringLiteral("user report\n1.4.0.19\n")));
    QVERIFY(generated.endsWith(QStringLiteral("\n") + tail));

    QSignalSpy finished(LogOutput::instance(), &LogOutput::reportFinished);
    LogOutput::instance()->send(QStringLiteral("demo@fotoria.com"), QStringLiteral("phonehome"),
        QStringLiteral("It broke \"badly\"\nüber"), generated);
    QVERIFY(finished.wait(10000));
    Settings::setValue(QStringLiteral("kServiceUrl"), m_service.baseUrl());
    QCOMPARE(finished.first().first().toBool(), true);

    QCOMPARE(m_service.journal("/inputs/").size(), 1);
    const QJsonObject report = onlyReport();
    QCOMPARE(report.keys(), (QStringList { "stdreport", "summary", "user", "userreport" }));
    QCOMPARE(report.value("user").toString(), QStringLiteral("demo@fotoria.com"));
    QCOMPARE(report.value("summary").toString(), QStringLiteral("phonehome"));
    QCOMPARE(report.value("userreport").toString(), QStringLiteral("It broke \"badly\"\nüber"));
    const QString stdreport = report.value("stdreport").toString();
    QCOMPARE(stdreport, generated);
    QVERIFY(stdreport.contains(QStringLiteral("FOTORIA_TEST_HARMLESS=plain-value")));
    QVERIFY(stdreport.contains(QStringLiteral("FOTORIA_TEST_API_TOKEN=<hidden>")));
    QVERIFY(stdreport.contains(QStringLiteral("FOTORIA_TEST_MIRROR=https://<hidden>@mirror.example/")));
    QVERIFY(!stdreport.contains(QStringLiteral("hunter2")));
}

void ProblemReportTest::dialogSendsAsServiceAccount()
{
    QSignalSpy finished(LogOutput::instance(), &LogOutput::reportFinished);
    LoggerReportDialog dialog;
    dialog.setReportText(LogOutput::generatedReport(QStringLiteral("tail")));
    dialog.show();
    dialog.findChild<QTextEdit *>(QStringLiteral("userTextBrowser"))
        ->setPlainText(QStringLiteral("No wallpaper"));
    dialog.send();
    QVERIFY(finished.wait(10000));
    QVERIFY(!dialog.isVisible());

    QCOMPARE(m_service.journal("/inputs/").size(), 1);
    const QJsonObject report = onlyReport();
    QCOMPARE(report.value("user").toString(), User::serviceAccountEmail());
    QCOMPARE(report.value("summary").toString(), QStringLiteral("phonehome"));
    QCOMPARE(report.value("userreport").toString(), QStringLiteral("No wallpaper"));
    QVERIFY(report.value("stdreport").toString().startsWith(QStringLiteral("user report\n")));
}

void ProblemReportTest::failedUploadOnlyLogged_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("503") << "http_error";
    QTest::newRow("a redirect is no upload") << "redirect";
}

void ProblemReportTest::failedUploadOnlyLogged()
{
    QFETCH(QString, mode);
    QVERIFY(m_service.setFailure(QStringLiteral("/inputs/") + LogOutput::inputToken, mode,
        { { QStringLiteral("status"), QString::fromLatin1(mode == "redirect" ? "302" : "503") } }));
    QSignalSpy finished(LogOutput::instance(), &LogOutput::reportFinished);
    LogOutput::instance()->send(
        QStringLiteral("a@b"), QStringLiteral("phonehome"), QStringLiteral("x"), QStringLiteral("y"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(m_service.journal("/inputs/").size(), 1);
}

FOTORIA_TEST_MAIN(ProblemReportTest)
#include "ProblemReportTest.moc"
