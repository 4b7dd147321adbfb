// What an archive location says: a file, or a server's database with libpq's parameters.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "archive/location.h"
#include "archive/location_setting.h"

namespace kelmor {
namespace {

TEST(LocationTest, AServersUriGivesTheDriverItsPartsAndAFileStaysAPath) {
    const LocationParse file = ParseLocation(QStringLiteral("/data/postgres/archive.sqlite"));
    ASSERT_TRUE(file.location);
    EXPECT_EQ(file.location->engine, Engine::Sqlite);
    EXPECT_EQ(file.location->Display(), QStringLiteral("/data/postgres/archive.sqlite"));

    const LocationParse server = ParseLocation(
        QStringLiteral("postgres://tester@db.example.org:6543/radon?sslmode=verify-full&"
                       "sslrootcert=/etc/ca%20files/root.crt"));
    ASSERT_TRUE(server.location) << qPrintable(server.error);
    const ArchiveLocation& l = *server.location;
    EXPECT_EQ(l.engine, Engine::Postgres);
    EXPECT_EQ(l.host, QStringLiteral("db.example.org"));
    EXPECT_EQ(l.port, 6543);
    EXPECT_EQ(l.user, QStringLiteral("tester"));
    EXPECT_EQ(l.database, QStringLiteral("radon"));
    EXPECT_EQ(l.connectOptions,
              QStringLiteral("sslmode='verify-full';sslrootcert='/etc/ca files/root.crt';"
                             "connect_timeout=10;application_name=kelmor"));
    EXPECT_EQ(l.Display(), QStringLiteral("postgresql://tester@db.example.org:6543/radon"));

    const LocationParse local = ParseLocation(QStringLiteral("postgresql:///radon"));
    ASSERT_TRUE(local.location);
    EXPECT_TRUE(local.location->host.isEmpty());
    EXPECT_EQ(local.location->port, -1);
}

TEST(LocationTest, WhatCannotBeAServersLocationIsRefusedWithoutItsPassword) {
    for (const char* text : {"postgresql://u:pa55@host/db", "postgresql://u@host/db?password=pa55",
                             "postgresql://u@host/", "postgresql://u@host/db?sslmode=a;b=c",
                             "postgresql://u@host/db?Bad-Key=1", "   "}) {
        const LocationParse parse = ParseLocation(QString::fromLatin1(text));
        EXPECT_FALSE(parse.location) << text;
        EXPECT_FALSE(parse.error.isEmpty()) << text;
        EXPECT_FALSE(parse.error.contains(QStringLiteral("pa55"))) << qPrintable(parse.error);
    }
}

TEST(LocationTest, TheCommandLineComesBeforeTheChoiceKeptWhichComesBeforeTheDefault) {
    QTemporaryDir folder;
    const LocationSetting setting(folder.filePath(QStringLiteral("sub/kelmor.conf")));
    EXPECT_EQ(ArchiveToUse(QString(), setting, QStringLiteral("own.sqlite")),
              QStringLiteral("own.sqlite"));
    QString error;
    ASSERT_TRUE(setting.Choose(QStringLiteral(" postgresql://a@h/db "), error))
        << qPrintable(error);
    EXPECT_EQ(LocationSetting(folder.filePath(QStringLiteral("sub/kelmor.conf"))).Chosen(),
              QStringLiteral("postgresql://a@h/db"));
    EXPECT_EQ(ArchiveToUse(QString(), setting, QStringLiteral("own.sqlite")),
              QStringLiteral("postgresql://a@h/db"));
    EXPECT_EQ(ArchiveToUse(QStringLiteral("x.sqlite"), setting, QStringLiteral("own.sqlite")),
              QStringLiteral("x.sqlite"));
    // A setting that cannot be written says so.
    const LocationSetting blocked(folder.filePath(QStringLiteral("sub/kelmor.conf/inside.conf")));
    EXPECT_FALSE(blocked.Choose(QStringLiteral("y.sqlite"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("inside.conf"))) << qPrintable(error);
}

}  // namespace
}  // namespace kelmor
