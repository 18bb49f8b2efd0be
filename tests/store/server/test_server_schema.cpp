// The server's connection and schema: clear refusals, the file's tables with
// faithful types, and a text key that orders as the file does.
#include "../FilterFixture.h"
#include "ServerTestDatabase.h"
#include "store/server/ServerSchema.h"
#include "store/sql/AccessSql.h"
#include "store/sql/PostgresEmitter.h"
#include "store/sql/TextCompare.h"

#include <QDate>
#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.left(300).toStdString() << '"';
}

using namespace store;
using testing_support::ServerTestDatabase;

namespace {

TEST(ServerConnection, RefusalsNameTheServerAndTheReasonButNeverThePassword)
{
    struct Case {
        QString url;
        QString start;
        QString reason;
    };
    const QString missingDatabase = ServerConnection::withDatabase(ServerTestDatabase::serverUrl(), "no_such_db");
    const QList<Case> cases = {
        {"postgresql://desk:s3cret@/vantrel?host=/no/such/folder",
         "Could not connect to the database server at "
         "/no/such/folder:5432: ",
         "No such file or directory"},
        {"postgresql://desk:s3cret@db.example/vantrel?colour=blue",
         "The database URL is not valid: ", "invalid URI query parameter: \"colour\""},
        {missingDatabase, "Could not connect to the database server at ", "database \"no_such_db\" does not exist"},
    };
    for (const Case &c : cases) {
        EngineError error;
        EXPECT_FALSE(ServerConnection::open(c.url, &error));
        EXPECT_EQ(error.number, Err::CannotOpen);
        EXPECT_TRUE(error.text.startsWith(c.start)) << error.text.toStdString();
        EXPECT_TRUE(error.text.contains(c.reason)) << error.text.toStdString();
        EXPECT_FALSE(error.text.contains("s3cret"));
    }
}

class ServerSchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(database.isReady());
        connection = database.connect();
        ASSERT_TRUE(connection);
        EngineError error;
        ASSERT_TRUE(ServerSchema::create(*connection, &error)) << error.text.toStdString();
    }

    QList<QStringList> rows(const QString &sql, const QVariantList &params = {})
    {
        ServerResult result;
        EngineError error;
        EXPECT_TRUE(connection->exec(sql, params, &result, &error)) << error.text.toStdString();
        QList<QStringList> out;
        for (int r = 0; r < result.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < result.columnCount(); ++c)
                row << (result.isNull(r, c) ? QStringLiteral("NULL") : result.text(r, c));
            out << row;
        }
        return out;
    }

    ServerTestDatabase database;
    std::unique_ptr<ServerConnection> connection;
};

TEST_F(ServerSchemaTest, TablesHoldTheFileFieldsWithFaithfulTypesAndIndexes)
{
    for (const TableDef *table : {&Schema::information(), &Schema::centerInformation()}) {
        QMap<QString, QString> types;
        for (const QStringList &row : rows("SELECT column_name, data_type FROM information_schema.columns "
                                           "WHERE table_name = $1",
                                           {table->name}))
            types[row.at(0)] = row.at(1);
        EXPECT_EQ(types.take("RowId"), "bigint");
        EXPECT_EQ(types.take("RowVersion"), "bigint");
        for (const FieldDef &f : table->fields) {
            const char *expected = f.kind == FieldKind::YesNo ? "boolean"
                : f.kind == FieldKind::Long                   ? "integer"
                : f.kind == FieldKind::Date                   ? "date"
                                                              : "text";
            EXPECT_EQ(types.take(f.name), expected) << f.name.toStdString();
        }
        EXPECT_TRUE(types.isEmpty());
    }
    EXPECT_EQ(rows("SELECT indexname FROM pg_indexes WHERE tablename = 'Information' AND indexname NOT LIKE "
                   "'%pkey' ORDER BY 1"),
              (QList<QStringList>{{"LastName"}, {"LockerNumber"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM \"CenterInformation\""), (QList<QStringList>{{"1"}}));

    // A created database is refused a second time and stays as it is.
    EngineError error;
    EXPECT_FALSE(ServerSchema::create(*connection, &error));
    EXPECT_EQ(error.text,
              QString("The database %1 is not empty (it holds public.CenterInformation): the Vantrel "
                      "tables are only created in an empty database.")
                  .arg(connection->where()));
    EXPECT_EQ(rows("SELECT count(*) FROM \"CenterInformation\""), (QList<QStringList>{{"1"}}));
}

TEST_F(ServerSchemaTest, WritesKeepLengthsRangesAndVersions)
{
    const QString insert = "INSERT INTO \"Information\" (\"LastName\", \"LockerNumber\", \"DateRented\") "
                           "VALUES ($1, $2, $3)";
    EngineError error;
    EXPECT_TRUE(connection->exec(insert, {QString(50, 'x'), 2147483647, QDate(2029, 12, 31)}, nullptr, &error));
    EXPECT_FALSE(connection->exec(insert, {QString(51, 'x'), 1, QVariant()}, nullptr, &error));
    EXPECT_EQ(error.number, Err::FieldTooSmall);
    EXPECT_FALSE(connection->exec(insert, {"x", qint64(2147483648), QVariant()}, nullptr, &error));
    EXPECT_EQ(error.number, Err::NumericOverflow);
    // A NUL would cut the text short on its way: refused before it is sent.
    EXPECT_FALSE(connection->exec(insert, {QString::fromUtf16(u"a\0b", 3), 1, QVariant()}, nullptr, &error));
    EXPECT_EQ(error.number, Err::TypeConversion);
    EXPECT_EQ(rows("SELECT count(*), min(\"Adult\"::text) FROM \"Information\""), (QList<QStringList>{{"1", "false"}}));

    EXPECT_TRUE(connection->exec("UPDATE \"Information\" SET \"KeyNumber\" = 7", {}, nullptr, &error));
    EXPECT_TRUE(connection->exec("UPDATE \"Information\" SET \"KeyNumber\" = 8", {}, nullptr, &error));
    EXPECT_EQ(rows("SELECT \"RowVersion\", \"DateRented\" FROM \"Information\""),
              (QList<QStringList>{{"3", "2029-12-31"}}));
}

TEST_F(ServerSchemaTest, TextKeyOrdersAndEquatesAsTheFile)
{
    const QStringList texts = {"Smith",    "SMITH",    "smith  ", "Smithson", "Émile",       "émile",  "Zed",
                               "zebra",    "Straße",   "STRASSE", "STRAẞE",   "\u212Aelvin", "Kelvin", "\u017Fmith",
                               "İstanbul", "istanbul", "Μύθος",   "μύθοσ",    "ΜΎΘΟΣ",       "µ",      "μ",
                               "𐐀x",       "𐐨X",       "",        "   ",      "Tab\there",   "tab\t",  "#1",
                               "[a]",      "_x",       "{y}",     "123",      "O'Neil",      "o'neil", "Δημήτρης",
                               "Иванов",   "ИВАНОВ",   "李小龍",  "Ö'\\$X",   "ö'\\$x",      "ö'\\$y"};
    EngineError error;
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_TRUE(connection->exec("INSERT INTO \"Information\" (\"RowId\", \"LastName\") VALUES ($1, $2)",
                                     {i, texts.at(i)}, nullptr, &error))
            << error.text.toStdString();

    QList<int> expected(texts.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](int a, int b) { return text::compare(texts.at(a), texts.at(b)) < 0; });
    QList<int> order;
    for (const QStringList &row : rows(QString("SELECT \"RowId\" FROM \"Information\" ORDER BY %1, \"RowId\"")
                                           .arg(postgres::textKey("\"LastName\""))))
        order << row.at(0).toInt();
    EXPECT_EQ(order, expected);

    // Equal keys exactly where the file calls the texts equal.
    for (int i = 0; i < texts.size(); ++i) {
        QList<int> equal;
        for (int j = 0; j < texts.size(); ++j) {
            if (text::compare(texts.at(i), texts.at(j)) == 0)
                equal << j;
        }
        QList<int> found;
        for (const QStringList &row : rows(QString("SELECT \"RowId\" FROM \"Information\" WHERE %1 = %2 ORDER BY 1")
                                               .arg(postgres::textKey("\"LastName\""), postgres::textKey("$1::text")),
                                           {texts.at(i)}))
            found << row.at(0).toInt();
        EXPECT_EQ(found, equal) << texts.at(i).toStdString();
    }
}

// The translator's hand-checked cases, on the server: case variants in
// several scripts, trailing blanks, empty and null fields, pattern
// characters, date boundaries.
TEST_F(ServerSchemaTest, FilterCasesSelectTheirLockersInOrder)
{
    EngineError error;
    for (const QVariantMap &row : testing_support::filterFixtureRows()) {
        QStringList names;
        QStringList placeholders;
        for (auto it = row.begin(); it != row.end(); ++it) {
            names << quoteIdentifier(it.key());
            placeholders << QString("$%1").arg(placeholders.size() + 1);
        }
        ASSERT_TRUE(connection->exec(
            QString("INSERT INTO \"Information\" (%1) VALUES (%2)").arg(names.join(","), placeholders.join(",")),
            row.values(), nullptr, &error))
            << error.text.toStdString();
    }
    const auto tables = [](const QString &name) { return Schema::table(name); };
    for (const testing_support::FilterCase &c : testing_support::filterCases()) {
        QString statement = "Select Information.* From Information";
        if (*c.where)
            statement += QString(" Where ") + QString::fromUtf8(c.where);
        if (*c.orderBy)
            statement += QString(" ORDER BY ") + QString::fromUtf8(c.orderBy);
        TranslatedStatement t;
        ASSERT_TRUE(translateAccessSql(statement, tables, &t, &error, SqlDialect::Postgres))
            << error.text.toStdString();
        QList<int> lockers;
        for (const QStringList &row : rows(QString("SELECT \"LockerNumber\" FROM \"Information\" WHERE \"RowId\" "
                                                   "IN (%1) ORDER BY array_position(ARRAY(%1), \"RowId\")")
                                               .arg(t.sql),
                                           t.params))
            lockers << row.at(0).toInt();
        EXPECT_EQ(lockers, c.lockers) << statement.toStdString();
    }
}

} // namespace
