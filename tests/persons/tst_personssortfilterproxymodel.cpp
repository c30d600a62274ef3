// SPDX-License-Identifier: LGPL-2.1-or-later
#include "personstestutils.h"

#include <personssortfilterproxymodel.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QStandardItemModel>

using namespace Amicor;
using namespace PersonsTest;

namespace
{
const QString email = AbstractContact::EmailProperty;
const QString phone = AbstractContact::PhoneNumberProperty;

} // namespace

// Each test function, and each data row of filters(), gets a new model and proxy from init(), so
// changes to contacts or filters do not carry over. The database is shared by all of them.
class PersonsSortFilterProxyModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }

    void init()
    {
        // Rows in this order: the URIs sort like the numbers.
        m_contacts = {
            {contactUri(0), namedContact(QStringLiteral("Dora"), {{email, QStringLiteral("dora@example.org")}})},
            {contactUri(1), namedContact(QStringLiteral("Bert"), {{phone, QStringLiteral("+49 30 1234")}})},
            {contactUri(2), namedContact(QStringLiteral("Carl"))},
            {contactUri(3), namedContact(QStringLiteral("Anna"),
                                         {{email, QStringLiteral("anna@example.org")}, {phone, QStringLiteral("555")}})},
            {contactUri(4), namedContact(QStringLiteral("Emil"), {{email, QString(QStringLiteral(""))}})},
        };
        // The model is built over the same contact objects that m_contacts keeps, which lets
        // followsContactChanges() alter one of them later.
        m_model = makeModel(m_contacts);
        m_proxy = std::make_unique<PersonsSortFilterProxyModel>();
        m_proxy->setSourceModel(m_model.get());
    }

    void cleanup()
    {
        // The proxy goes first, while the source model it refers to still exists.
        m_proxy.reset();
        m_model.reset();
    }

    void filters_data()
    {
        QTest::addColumn<QStringList>("required");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("nothing required shows every row")
            << QStringList{} << QString() << QStringList{"Dora", "Bert", "Carl", "Anna", "Emil"};
        // Carl has neither an email nor a phone number and is the only one hidden.
        QTest::newRow("one of the required properties is enough")
            << QStringList{email, phone} << QString() << QStringList{"Dora", "Bert", "Anna", "Emil"};
        QTest::newRow("phone number only") << QStringList{phone} << QString() << QStringList{"Bert", "Anna"};
        QTest::newRow("an empty but present value counts") << QStringList{email} << QString()
                                                           << QStringList{"Dora", "Anna", "Emil"};
        QTest::newRow("a property nobody has hides all") << QStringList{QStringLiteral("x-nothing")} << QString()
                                                         << QStringList{};
        QTest::newRow("text filter alone") << QStringList{} << QStringLiteral("r") << QStringList{"Dora", "Bert", "Carl"};
        // A row must pass both filters. The email leaves Dora, Anna and Emil, and of these only
        // Dora contains "r".
        QTest::newRow("text filter hides what has the property")
            << QStringList{email} << QStringLiteral("r") << QStringList{"Dora"};
        // The phone number leaves Bert and Anna; "a" also matches Dora and Carl, but they have no
        // number, so only Anna remains.
        QTest::newRow("property filter hides what the text accepts")
            << QStringList{phone} << QStringLiteral("a") << QStringList{"Anna"};
    }
    void filters()
    {
        QFETCH(QStringList, required);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);

        // An empty text accepts every row, so the cases without a text test the required
        // properties alone.
        m_proxy->setFilterFixedString(text);
        m_proxy->setRequiredProperties(required);
        QCOMPARE(m_proxy->requiredProperties(), required);
        // No sort has been asked for, so the names come in the order of the source rows.
        QCOMPARE(shownNames(*m_proxy), shown);
    }

    void settingRequiredPropertiesRefilters()
    {
        // Set by name as a declared property: setProperty() returns false for a name that the
        // class does not declare, so this also checks that the property exists and can be written.
        QVERIFY(m_proxy->setProperty("requiredProperties", QStringList{phone}));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Bert", "Anna"}));
        // An empty list lifts the restriction, and all source rows are back.
        m_proxy->setRequiredProperties({});
        QCOMPARE(m_proxy->rowCount(), m_model->rowCount());
    }

    void followsContactChanges()
    {
        m_proxy->setRequiredProperties({phone});
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Bert", "Anna"}));

        // The cast relies on makeModel() having installed a FakeDataSource under this identifier.
        auto *source = static_cast<FakeDataSource *>(PersonPluginManager::dataSource(QStringLiteral("fake")));
        // The number is in place before change() announces the contact, so the proxy finds it when
        // it looks at the row again. Carl then appears between Bert and Anna, at his place in the
        // source.
        static_cast<FakeContact *>(m_contacts.value(contactUri(2)).data())->setProperty(phone, QStringLiteral("777"));
        source->monitor()->change(contactUri(2));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Bert", "Carl", "Anna"}));

        // Fritz has a number and is shown at the end; Gina has none and must stay hidden although
        // her row is added to the source.
        source->monitor()->add(contactUri(5), namedContact(QStringLiteral("Fritz"), {{phone, QStringLiteral("1")}}));
        source->monitor()->add(contactUri(6), namedContact(QStringLiteral("Gina")));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Bert", "Carl", "Anna", "Fritz"}));
    }

    void sortsByName()
    {
        // Called by name with the column alone, this needs sort() to be invokable with its order
        // left to the default; invokeMethod() returns false if no such method is found.
        QVERIFY(QMetaObject::invokeMethod(m_proxy.get(), "sort", Q_ARG(int, 0)));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Anna", "Bert", "Carl", "Dora", "Emil"}));
        QVERIFY(QMetaObject::invokeMethod(m_proxy.get(), "sort", Q_ARG(int, 0), Q_ARG(Qt::SortOrder, Qt::DescendingOrder)));
        QCOMPARE(shownNames(*m_proxy), (QStringList{"Emil", "Dora", "Carl", "Bert", "Anna"}));
    }

    void rowWithoutContact()
    {
        // A source whose rows yield no contact: shown only while nothing is required.
        QStandardItemModel plain;
        // The model takes ownership of the item. It carries a text but no contact, so there is
        // nothing in which a required property could be found.
        plain.appendRow(new QStandardItem(QStringLiteral("no contact")));
        PersonsSortFilterProxyModel proxy;
        proxy.setSourceModel(&plain);
        QCOMPARE(proxy.rowCount(), 1);
        proxy.setRequiredProperties({email});
        QCOMPARE(proxy.rowCount(), 0);
    }

private:
    QTemporaryDir m_dir;
    QMap<QString, AbstractContact::Ptr> m_contacts;
    std::unique_ptr<PersonsModel> m_model;
    // Declared after the model, so that it is also destroyed before it if cleanup() has not run.
    std::unique_ptr<PersonsSortFilterProxyModel> m_proxy;
};

QTEST_MAIN(PersonsSortFilterProxyModelTest)
#include "tst_personssortfilterproxymodel.moc"
