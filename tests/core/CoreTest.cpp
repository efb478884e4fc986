#include <TestFiles.h>
#include <TestMain.h>

#include <core/AppInfo.h>
#include <core/FileLocations.h>
#include <core/ServiceAddress.h>
#include <core/Settings.h>
#include <core/SystemInfo.h>
#include <core/User.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QThread>

#include <functional>

#include <unistd.h>

using fotoria::test::readFile;
using fotoria::test::writeFile;

namespace {

QSettings storeOnDisk()
{
    return QSettings(Settings::fileName(), QSettings::IniFormat);
}

// A stored value whose writing runs a hook: QSettings writes it out, inside
// the Settings lock, at every sync of the file.
struct SyncProbe
{
};
std::function<void()> g_onSync;

QDataStream &operator<<(QDataStream &out, const SyncProbe &)
{
    if (g_onSync)
        g_onSync();
    return out;
}

QDataStream &operator>>(QDataStream &in, SyncProbe &)
{
    return in;
}

} // namespace

Q_DECLARE_METATYPE(SyncProbe)

class CoreTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
        qRegisterMetaTypeStreamOperators<SyncProbe>("SyncProbe");
#else
        qRegisterMetaType<SyncProbe>();
#endif
        QCoreApplication::setOrganizationName(AppInfo::organization);
        QCoreApplication::setApplicationName(AppInfo::applicationName());
        QVERIFY(Settings::fileName().startsWith(fotoria::test::testHome()));
    }

    void applicationNameHasNoBlankOrAmpersand()
    {
        QCOMPARE(AppInfo::applicationName(), QStringLiteral("FotoriaWallpaperScreensaver"));
    }

    void firstRunOnceThenStoredFalse()
    {
        QFile::remove(Settings::fileName());
        Settings::isFirstRun = false;
        Settings::initialize();
        QVERIFY(Settings::isFirstRun);
        QCOMPARE(storeOnDisk().value("kFirstTime").toString(), QStringLiteral("false"));

        Settings::isFirstRun = false;
        Settings::initialize();
        QVERIFY(!Settings::isFirstRun);
    }

    void readsWithDefaultsAndConversions_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<QString>("asString");

        QTest::newRow("absent") << QVariant() << true << 42 << "fallback";
        QTest::newRow("bool true") << QVariant(true) << true << 1 << "true";
        QTest::newRow("number text") << QVariant("86400") << true << 86400 << "86400";
        QTest::newRow("zero") << QVariant(0) << false << 0 << "0";
        QTest::newRow("garbage text") << QVariant("abc") << false << 0 << "abc";
        QTest::newRow("false text") << QVariant("false") << false << 0 << "false";
        QTest::newRow("True") << QVariant("True") << true << 0 << "True";
        QTest::newRow(" TRUE ") << QVariant(" TRUE ") << true << 0 << " TRUE ";
        QTest::newRow("list") << QVariant(QStringList { "a", "b" }) << false << 0 << "a, b";
    }

    void readsWithDefaultsAndConversions()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, asBool);
        QFETCH(int, asInt);
        QFETCH(QString, asString);

        const QString key = QStringLiteral("kProbe");
        Settings::remove(key);
        if (stored.isValid())
            Settings::setValue(key, stored);
        // Reload from disk: values come back as the file holds them.
        Settings::initialize();
        QCOMPARE(Settings::getBool(key, true), asBool);
        QCOMPARE(Settings::getInt(key, 42), asInt);
        QCOMPARE(Settings::getString(key, "fallback"), asString);
    }

    void everyWriteReachesTheFileAtOnce()
    {
        // The file's bytes: another reader in this process would share the
        // toolkit's cache of the store and see a write that never synced.
        Settings::setValue("kChangePicture", 600);
        QVERIFY(readFile(Settings::fileName()).contains("\nkChangePicture=600\n"));
    }

    void writesFromManyThreads()
    {
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads << QThread::create([t]() {
                for (int i = 0; i < 50; ++i) {
                    Settings::setValue(QStringLiteral("thread%1").arg(t), i);
                    Settings::getInt(QStringLiteral("thread%1").arg((t + 1) % 4), 0);
                }
            });
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        for (int t = 0; t < 4; ++t)
            QCOMPARE(storeOnDisk().value(QStringLiteral("thread%1").arg(t)).toInt(), 49);
    }

    void foldersFollowTheDocumentsFolder()
    {
        FileLocations locations;
        const QString docs = fotoria::test::testHome() + "/Documents";
        QCOMPARE(FileLocations::documentsFolder(), docs);
        QCOMPARE(FileLocations::baseFolder(), docs + "/Fotoria");
        QCOMPARE(FileLocations::photosFolder(), docs + "/Fotoria/FotoriaPhotos");
        QCOMPARE(FileLocations::playlistFolder(), docs + "/Fotoria Playlist");
        QCOMPARE(FileLocations::favoritesFolder(), docs + "/Fotoria Playlist/Favorites");
        QCOMPARE(locations.bringToFrontFile(), docs + "/Fotoria/bringtofront.xml");

        locations.createDirectories();
        for (const QString &dir : { FileLocations::baseFolder(), FileLocations::photosFolder(),
                 FileLocations::playlistFolder(), FileLocations::favoritesFolder() })
            QVERIFY2(QFileInfo(dir).isDir(), qPrintable(dir));
    }

    void removeTreeRemovesNestedAndHiddenEntries()
    {
        const QString root = fotoria::test::testHome() + "/tree";
        writeFile(root + "/a/b/c.txt");
        writeFile(root + "/.hidden");
        writeFile(root + "/a/.also");
        QVERIFY(removeTree(root));
        QVERIFY(!QFileInfo::exists(root));
        QVERIFY(!removeTree(root)); // gone: nothing to remove
    }

    void removeTreeStopsAtAnEntryItCannotRemove()
    {
        const QString root = fotoria::test::testHome() + "/stuck";
        writeFile(root + "/a-first/keep.txt");
        writeFile(root + "/b-second/other.txt");
        writeFile(root + "/z.txt");

        // Root may delete anything that is not immutable.
        const bool root_user = ::geteuid() == 0;
        const QString stuck = root + "/a-first/keep.txt";
        if (root_user) {
            if (QProcess::execute("chattr", { "+i", stuck }) != 0)
                QSKIP("cannot make a file immutable here");
        } else {
            QFile::setPermissions(root + "/a-first", QFile::ReadOwner | QFile::ExeOwner);
        }

        const bool removed = removeTree(root);

        if (root_user)
            QProcess::execute("chattr", { "-i", stuck });
        else
            QFile::setPermissions(root + "/a-first", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!removed);
        QVERIFY(QFileInfo::exists(stuck));
        // Folders come first, and the walk stops at the first failure.
        QVERIFY(QFileInfo::exists(root + "/b-second/other.txt"));
        QVERIFY(QFileInfo::exists(root + "/z.txt"));
        QVERIFY(removeTree(root));
    }

    void resetKeepsPhotosAndDeletesTheRest()
    {
        FileLocations locations;
        locations.createDirectories();
        const QString base = FileLocations::baseFolder();
        writeFile(FileLocations::photosFolder() + "/kept.jpg", "photo");
        writeFile(base + "/active.xml");
        writeFile(base + "/bringtofront.xml");
        writeFile(base + "/CatalogCache/tag/a.jpg");
        writeFile(base + "/.cachedir/data");
        writeFile(FileLocations::favoritesFolder() + "/pic.jpg");
        writeFile(FileLocations::cookieFile(), "[cookies]");
        Settings::setValue("kChangePicture", 60);

        QMainWindow window;
        window.resize(400, 300);
        Settings::saveWindowStateOnExit = true;

        Settings::reset();

        QVERIFY(!Settings::saveWindowStateOnExit);
        QVERIFY(storeOnDisk().allKeys().isEmpty());
        QVERIFY(QFileInfo::exists(FileLocations::photosFolder() + "/kept.jpg"));
        QVERIFY(QFileInfo::exists(FileLocations::favoritesFolder() + "/pic.jpg"));
        const QStringList left = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList { "FotoriaPhotos" });
        QVERIFY(!QFileInfo::exists(FileLocations::cookieFile()));

        // The quit that follows a reset leaves the window group out.
        Settings::saveWindowState(&window, "cabrowser");
        QVERIFY(!storeOnDisk().childGroups().contains("cabrowser"));
        Settings::saveWindowStateOnExit = true;
    }

    void windowStateRoundTripsAndCentresWhenNeverSaved()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QDialog fresh;
        fresh.resize(300, 200);
        Settings::restoreWindowState(&fresh, "never-saved");
        QCOMPARE(fresh.size(), QSize(300, 200));
        QCOMPARE(fresh.geometry().center(), screen->availableGeometry().center());

        QMainWindow window;
        window.setGeometry(40, 50, 420, 310);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Settings::saveWindowState(&window, "cabrowser");
        QSettings disk = storeOnDisk();
        disk.beginGroup("cabrowser");
        for (const char *key : { "geometry", "savestate", "maximized", "pos", "size" })
            QVERIFY2(disk.contains(key), key);
        QCOMPARE(disk.value("size").toSize(), QSize(420, 310));

        QMainWindow restored;
        Settings::restoreWindowState(&restored, "cabrowser");
        QCOMPARE(restored.size(), QSize(420, 310));
    }

    void systemDescriptionHidesSecrets_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "PATH=/usr/bin"
                               << "PATH=/usr/bin";
        QTest::newRow("token name") << "GITHUB_TOKEN=ghp_secret"
                                    << "GITHUB_TOKEN=<hidden>";
        QTest::newRow("password name") << "db_password=hunter2"
                                       << "db_password=<hidden>";
        QTest::newRow("key name") << "API_KEY=k"
                                  << "API_KEY=<hidden>";
        QTest::newRow("session name") << "SESSION_ID=s"
                                      << "SESSION_ID=<hidden>";
        QTest::newRow("proxy with user and password") << "http_proxy=http://bob:hunter2@proxy:3128"
                                                      << "http_proxy=http://<hidden>@proxy:3128";
        QTest::newRow("token as user name") << "REPO=https://ghp_abc@github.com/o/r.git"
                                            << "REPO=https://<hidden>@github.com/o/r.git";
        QTest::newRow("@ in the password") << "MIRROR=ftp://bob:p@ss@host/x"
                                           << "MIRROR=ftp://<hidden>@host/x";
        QTest::newRow("two addresses") << "LIST=http://a:b@h1 https://c:d@h2/"
                                       << "LIST=http://<hidden>@h1 https://<hidden>@h2/";
        QTest::newRow("no scheme") << "ALL_PROXY=bob:hunter2@proxy:3128"
                                   << "ALL_PROXY=<hidden>@proxy:3128";
        QTest::newRow("address without user") << "URL=https://example.com/a?b=c"
                                              << "URL=https://example.com/a?b=c";
        QTest::newRow("ssh address") << "GIT=git@github.com:o/r"
                                     << "GIT=git@github.com:o/r";
        QTest::newRow("no value") << "LANG"
                                  << "LANG";
    }

    void systemDescriptionHidesSecrets()
    {
        QFETCH(QString, entry);
        QFETCH(QString, shown);
        const QStringList lines
            = SystemInfo::systemDescription({ "LANG=C", entry }).split('\n', Qt::SkipEmptyParts);
        QVERIFY(!SystemInfo::osVersionCode().isEmpty());
        QCOMPARE(lines, QStringList({ "1.4.0.19", "Linux", SystemInfo::osVersionCode(), "LANG=C", shown }));
        QCOMPARE(SystemInfo::systemDescription(QStringList()).count('\n'), 3);
    }

    // A crash between two writes never leaves a new e-mail beside an old
    // token: the disk is looked at whenever the store writes.
    void accountRecordWrittenWhole()
    {
        User *user = User::instance();
        user->storeLogin("old@example.com", "u-old", "token-old", "http://a/old");
        QStringList mixed;
        const QString path = Settings::fileName();
        g_onSync = [&mixed, path] {
            QFile file(path);
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (text.contains("new@example.com") != text.contains("token-new"))
                mixed << QString::fromUtf8(text);
        };
        Settings::setValue("kSyncProbe", QVariant::fromValue(SyncProbe()));
        user->storeLogin("new@example.com", "u-new", "token-new", "http://a/new");
        g_onSync = nullptr;
        Settings::remove("kSyncProbe");
        QVERIFY2(mixed.isEmpty(), qPrintable(mixed.value(0)));
        QSettings disk = storeOnDisk();
        QCOMPARE(disk.value("email").toString(), QStringLiteral("new@example.com"));
        QCOMPARE(disk.value("authenticationToken").toString(), QStringLiteral("token-new"));
    }

    // While another thread holds the store (a slow disk), the account is
    // written and its token read on a worker thread all the same.
    void tokenReadersDoNotWaitForTheStore()
    {
        User *user = User::instance();
        user->storeLogin("old@example.com", "u-old", "token-old", QString());
        QSemaphore entered;
        QSemaphore release;
        QAtomicInt holding(1);
        g_onSync = [&] {
            if (holding.loadAcquire()) {
                entered.release();
                release.tryAcquire(1, 60000);
            }
        };
        QScopedPointer<QThread> holder(
            QThread::create([] { Settings::setValue("kSyncProbe", QVariant::fromValue(SyncProbe())); }));
        holder->start();
        QVERIFY(entered.tryAcquire(1, 30000));

        QScopedPointer<QThread> writer(QThread::create(
            [user] { user->storeLogin("new@example.com", "u-new", "token-new", QString()); }));
        writer->start();
        QScopedPointer<QThread> reader(QThread::create([user] {
            while (user->authenticationToken() != QLatin1String("token-new"))
                QThread::yieldCurrentThread();
        }));
        reader->start();
        const bool readerDone = reader->wait(10000);

        holding.storeRelease(0);
        release.release();
        QVERIFY(holder->wait(30000));
        QVERIFY(writer->wait(30000));
        QVERIFY(reader->wait(30000));
        g_onSync = nullptr;
        Settings::remove("kSyncProbe");
        QVERIFY2(readerDone, "a token reader waited for the settings file");
        QCOMPARE(storeOnDisk().value("authenticationToken").toString(), QStringLiteral("token-new"));
    }

    void serviceOrigin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("another path") << "https://fotoria.example/photos/a.jpg" << true;
        QTest::newRow("default port written out, host in capitals")
            << "https://FOTORIA.example:443/a" << true;
        QTest::newRow("http to the same host") << "http://fotoria.example/a" << false;
        QTest::newRow("http on port 443") << "http://fotoria.example:443/a" << false;
        QTest::newRow("another port") << "https://fotoria.example:8443/a" << false;
        QTest::newRow("sub-domain") << "https://cdn.fotoria.example/a" << false;
        QTest::newRow("host as user name") << "https://fotoria.example@evil.example/a" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void serviceOrigin()
    {
        QFETCH(QString, address);
        QFETCH(bool, sameOrigin);
        Settings::setValue("kServiceUrl", "https://fotoria.example/api/");
        QCOMPARE(ServiceAddress::isServiceOrigin(QUrl(address)), sameOrigin);
        Settings::remove("kServiceUrl");
    }
};

FOTORIA_TEST_MAIN(CoreTest)
#include "CoreTest.moc"
