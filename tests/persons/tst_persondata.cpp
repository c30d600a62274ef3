// SPDX-License-Identifier: LGPL-2.1-or-later
#include <persondata.h>
#include <personmanager.h>
#include <personpluginmanager.h>

#include <fakedatasource.h>

#include <QtCore/QMetaProperty>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

using namespace Amicor;

namespace
{
// The contact URIs share the scheme of the fake source. Ada and Bert are merged into one person,
// Carl and Dora stay on their own, and the last one has no contact until contactComesAndGoes()
// adds it.
const QString adaUri = QStringLiteral("fake:/ada");
const QString bertUri = QStringLiteral("fake:/bert");
const QString carlUri = QStringLiteral("fake:/carl");
const QString readOnlyUri = QStringLiteral("fake:/dora");
const QString lateUri = QStringLiteral("fake:/late");

// One colour throughout, so that checking a single pixel is enough to tell which picture came
// back.
QImage filledImage(const QSize &size, Qt::GlobalColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}
} // namespace

// Checks PersonData on a merged person, on single contacts and on ids that lead nowhere.
// initTestCase() builds the contacts, registers their source and merges two of them; the tests
// then create PersonData objects and drive the source's monitor by hand to imitate reports of
// added, changed and removed contacts. The source and its contacts are shared, so what one test
// adds or edits is still there for the next.
class PersonDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The file has to exist before the tests, as Carl's picture and one row of photo_data()
        // refer to it by URL.
        m_picturePath = m_dir.filePath(QStringLiteral("carl.png"));
        QVERIFY(filledImage(QSize(20, 30), Qt::blue).save(m_picturePath));

        // The two presence values differ on purpose: mergedPerson() expects presence() to give
        // "away" while the icon is "user-online". The single address is repeated as the first
        // entry of the list.
        m_ada = fakeContact({{AbstractContact::NameProperty, QStringLiteral("Ada")},
                             {AbstractContact::EmailProperty, QStringLiteral("ada@example.org")},
                             {AbstractContact::AllEmailsProperty, QStringList{"ada@example.org", "ada@work.example"}},
                             {AbstractContact::GroupsProperty, QStringList{"friends", "work"}},
                             {AbstractContact::PresenceProperty, QStringLiteral("away")},
                             {QStringLiteral("telepathy-presence"), QStringLiteral("available")},
                             {AbstractContact::PictureProperty, filledImage(QSize(10, 10), Qt::red)}});
        // No name of its own: the person's name comes from Ada.
        m_bert = fakeContact({{AbstractContact::AllEmailsProperty, QStringList{"ada@work.example", "bert@example.org"}},
                              {AbstractContact::GroupsProperty, QStringList{"friends", "chess"}}});
        // The picture is given as a file URL here, whereas Ada's is an image.
        m_carl = fakeContact({{AbstractContact::NameProperty, QStringLiteral("Carl")},
                              {AbstractContact::PictureProperty, QUrl::fromLocalFile(m_picturePath)}});
        // Kept as a plain FakeContact pointer until the flag is set, since the shared pointer that
        // then takes ownership has the base type.
        auto *readOnly = new FakeContact({{AbstractContact::NameProperty, QStringLiteral("Dora")}});
        readOnly->readOnly = true;
        m_dora = AbstractContact::Ptr(readOnly);

        m_source = new FakeDataSource(QStringLiteral("fake"));
        // Filled in before the source is registered and its monitor requested, so the contacts are
        // there from the start.
        m_source->initialContacts = {{adaUri, m_ada}, {bertUri, m_bert}, {carlUri, m_carl}, {readOnlyUri, m_dora}};
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), m_source}});

        PersonManager *store = PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        // Merged as Bert, Ada, though mergedPerson() expects Ada, Bert: the order of a person's
        // contacts doesn't follow the order given here.
        m_personUri = store->mergeContacts({bertUri, adaUri});
        QVERIFY(!m_personUri.isEmpty());
        // Keeps the contacts loaded for the whole test, as a persons model would.
        m_monitor = m_source->allContactsMonitor();
    }

    // Qt Test calls data functions after initTestCase(), so m_personUri is already set.
    void mergedPerson_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("by person URI") << m_personUri;
        QTest::newRow("by the URI of one of its contacts") << bertUri;
    }
    void mergedPerson()
    {
        QFETCH(QString, id);
        const PersonData person(id);
        QVERIFY(person.isValid());
        // Either id leads to the whole person, so a contact's URI is replaced by that of the
        // person it belongs to.
        QCOMPARE(person.personUri(), m_personUri);
        QCOMPARE(person.contactUris(), (QStringList{adaUri, bertUri}));
        QCOMPARE(person.name(), QStringLiteral("Ada"));
        QCOMPARE(person.email(), QStringLiteral("ada@example.org"));
        QCOMPARE(person.presence(), QStringLiteral("away"));
        QCOMPARE(person.presenceIconName(), QStringLiteral("user-online"));
        QCOMPARE(person.allEmails(), (QStringList{"ada@example.org", "ada@work.example", "bert@example.org"}));
        // "friends" is in both contacts too; Bert adds just "chess" at the end.
        QCOMPARE(person.groups(), (QStringList{"friends", "work", "chess"}));
        // A person with two contacts can't be edited, as it isn't clear which of them should take
        // the value. The setter refuses as well.
        QVERIFY(!person.isEditable());
        QVERIFY(!person.property("isEditable").toBool());
        QVERIFY(!const_cast<PersonData &>(person).setContactCustomProperty(AbstractContact::NameProperty, "Eve"));
        // Reads the contact itself to make sure that the refused edit didn't reach it.
        QCOMPARE(m_ada->propertyValue(AbstractContact::NameProperty).toString(), QStringLiteral("Ada"));
    }

    // A contact that belongs to no merged person acts as a person of its own, with the contact's
    // URI as the person URI.
    void looseContact()
    {
        PersonData person(carlUri);
        QVERIFY(person.isValid());
        QCOMPARE(person.personUri(), carlUri);
        QCOMPARE(person.contactUris(), QStringList{carlUri});
        QVERIFY(person.isEditable());
        QCOMPARE(person.property("name").toString(), QStringLiteral("Carl"));
        QCOMPARE(person.pictureUrl(), QUrl::fromLocalFile(m_picturePath));
        // Carl has no groups, addresses or presence, so the lists and the string are empty and the
        // icon falls back to offline.
        QVERIFY(person.groups().isEmpty());
        QVERIFY(person.allEmails().isEmpty());
        QCOMPARE(person.email(), QString());
        QCOMPARE(person.presenceIconName(), QStringLiteral("user-offline"));

        QVariant value;
        // Calls the method by name through the meta-object, as QML does, which works only while it
        // stays invokable.
        QVERIFY(QMetaObject::invokeMethod(&person, "contactCustomProperty", Q_RETURN_ARG(QVariant, value),
                                          Q_ARG(QString, AbstractContact::NameProperty)));
        QCOMPARE(value.toString(), QStringLiteral("Carl"));
    }

    // A successful edit can be read back at once, but dataChanged is emitted only when the source
    // reports the change, here by the explicit change() call. Code that waits for the signal
    // therefore depends on the source.
    void editsComeBackThroughTheMonitor()
    {
        PersonData person(carlUri);
        QSignalSpy changed(&person, &PersonData::dataChanged);
        QVERIFY(person.setContactCustomProperty(QStringLiteral("nickname"), QStringLiteral("Charly")));
        QCOMPARE(person.contactCustomProperty(QStringLiteral("nickname")).toString(), QStringLiteral("Charly"));
        QCOMPARE(changed.size(), 0); // the object itself announces nothing
        m_source->monitor()->change(carlUri);
        QCOMPARE(changed.size(), 1);

        PersonData readOnly(readOnlyUri);
        QVERIFY(readOnly.isEditable()); // editable by type; the contact refuses the value
        // The result is the contact's own answer, so a caller has to check it even when isEditable
        // is true.
        QVERIFY(!readOnly.setContactCustomProperty(QStringLiteral("nickname"), QStringLiteral("D")));
    }

    // Follows three objects through three reports. The changes to Ada and Bert both concern the
    // merged person, which goes from 1 to 2; the change to Carl leaves it at 2 and counts for Carl
    // alone.
    void dataChangedOncePerReport()
    {
        PersonData person(m_personUri);
        // Created from Ada's URI but standing for the whole person, so it hears of Bert's change
        // as well.
        PersonData samePerson(adaUri);
        PersonData carl(carlUri);
        QSignalSpy changed(&person, &PersonData::dataChanged);
        QSignalSpy sameChanged(&samePerson, &PersonData::dataChanged);
        QSignalSpy carlChanged(&carl, &PersonData::dataChanged);
        m_source->monitor()->change(adaUri);
        QCOMPARE(changed.size(), 1);
        m_source->monitor()->change(bertUri);
        QCOMPARE(changed.size(), 2);
        m_source->monitor()->change(carlUri);
        QCOMPARE(changed.size(), 2);
        // Objects sharing the contacts' monitors each hear every report once.
        QCOMPARE(sameChanged.size(), 2);
        QCOMPARE(carlChanged.size(), 1);
    }

    void sharesContactMonitors()
    {
        // Other tests make monitors too, so the difference is compared and not the total.
        const int before = m_source->contactMonitorsMade;
        PersonData first(carlUri);
        PersonData second(carlUri);
        // Both objects exist at the same time and need one new monitor between them.
        QCOMPARE(m_source->contactMonitorsMade - before, 1);
    }

    // Takes a PersonData object through the life of a contact that doesn't exist yet when the
    // object is created. The object follows the contact as it appears and disappears, with one
    // signal for each.
    void contactComesAndGoes()
    {
        PersonData person(lateUri);
        QVERIFY(!person.isValid());
        QCOMPARE(person.name(), QString());
        QSignalSpy changed(&person, &PersonData::dataChanged);

        m_source->monitor()->add(lateUri, fakeContact({{AbstractContact::NameProperty, QStringLiteral("Late")}}));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(person.name(), QStringLiteral("Late"));
        QCOMPARE(person.contactUris(), QStringList{lateUri});
        QVERIFY(person.isEditable());
        QVERIFY(!person.isValid()); // settled at construction
        // isEditable follows the contact, so bindings to it must hear of the change.
        const QMetaProperty editable = person.metaObject()->property(person.metaObject()->indexOfProperty("isEditable"));
        QCOMPARE(editable.notifySignal().name(), QByteArray("dataChanged"));

        m_source->monitor()->remove(lateUri);
        QCOMPARE(changed.size(), 2);
        // After the removal nothing of the contact is kept: name, URIs and editability are back to
        // the state before it was added.
        QCOMPARE(person.name(), QString());
        QVERIFY(person.contactUris().isEmpty());
        QVERIFY(!person.isEditable());
    }

    // The first three rows are the kinds of picture that can be shown; the remaining ones have to
    // end in the 300 x 300 dummy avatar, whose colour isn't checked.
    void photo_data()
    {
        QTest::addColumn<QVariant>("picture");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRgb>("colour"); // 0: the dummy avatar

        // qRgb() sets the alpha byte to 255, so even black would not be 0 and the marker for the
        // dummy can't be mistaken for a colour.
        QTest::newRow("image") << QVariant(filledImage(QSize(10, 10), Qt::red)) << QSize(10, 10) << qRgb(255, 0, 0);
        QTest::newRow("pixmap") << QVariant(QPixmap::fromImage(filledImage(QSize(12, 8), Qt::green))) << QSize(12, 8)
                                << qRgb(0, 255, 0);
        QTest::newRow("local file URL") << QVariant(QUrl::fromLocalFile(m_picturePath)) << QSize(20, 30)
                                        << qRgb(0, 0, 255);
        QTest::newRow("no picture") << QVariant() << QSize(300, 300) << QRgb(0);
        QTest::newRow("null image") << QVariant(QImage()) << QSize(300, 300) << QRgb(0);
        // The dummy is expected immediately; a remote picture is not fetched.
        QTest::newRow("remote URL") << QVariant(QUrl(QStringLiteral("https://example.org/a.png"))) << QSize(300, 300)
                                    << QRgb(0);
        QTest::newRow("missing file") << QVariant(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("none.png"))))
                                      << QSize(300, 300) << QRgb(0);
    }
    void photo()
    {
        QFETCH(QVariant, picture);
        QFETCH(QSize, size);
        QFETCH(QRgb, colour);

        // Added contacts stay in the source, so each row gets a URI of its own, built from its
        // tag, such as "fake:/photo-pixmap".
        const QString uri = QStringLiteral("fake:/photo-") + QString::fromLatin1(QTest::currentDataTag());
        QVariantMap properties{{AbstractContact::NameProperty, QStringLiteral("Pic")}};
        // An invalid variant leaves the property out altogether, which makes "no picture" a
        // different case from a null image stored as the picture.
        if (picture.isValid())
            properties.insert(AbstractContact::PictureProperty, picture);
        m_source->monitor()->add(uri, fakeContact(properties));

        const PersonData person(uri);
        const QPixmap photo = person.photo();
        QCOMPARE(photo.size(), size);
        if (colour)
            QCOMPARE(photo.toImage().pixel(0, 0), colour);
        // Reading the property has to give the same picture as calling photo().
        QCOMPARE(person.property("photo").value<QPixmap>().size(), size);
    }

    // The warning column holds the exact text of the message, in which the id appears twice; an
    // empty one means that no warning is announced.
    void invalidIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("warning");

        QTest::newRow("empty") << QString() << false << QString();
        QTest::newRow("scheme of no source")
            << QStringLiteral("nosuch:/x") << false
            << QStringLiteral(R"(error: creating PersonData for unknown contact "nosuch:/x" "nosuch:/x")");
        QTest::newRow("no scheme at all")
            << QStringLiteral("plain") << false
            << QStringLiteral(R"(error: creating PersonData for unknown contact "plain" "plain")");
        // A person URI counts as valid by its form even if the store has no contacts for it, so
        // isValid() doesn't promise that there is any data.
        QTest::newRow("person the store doesn't know") << QStringLiteral("amicor://999") << true << QString();
    }
    void invalidIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        QFETCH(QString, warning);

        // Has to be announced before the object is created, since the constructor emits the
        // warning. The test fails if it doesn't come.
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
        const PersonData person(id);
        QCOMPARE(person.isValid(), valid);
        // Whether valid or not, an object without contacts answers with empty values and the dummy
        // avatar, so callers can read it without checking first.
        QVERIFY(person.contactUris().isEmpty());
        QCOMPARE(person.name(), QString());
        QVERIFY(person.groups().isEmpty());
        QCOMPARE(person.pictureUrl(), QUrl());
        QVERIFY(!person.isEditable());
        QCOMPARE(person.photo().size(), QSize(300, 300));
    }

private:
    QTemporaryDir m_dir;
    QString m_picturePath;
    QString m_personUri;
    // Handed to PersonPluginManager and not deleted here; kept to trigger reports and to count the
    // monitors made.
    FakeDataSource *m_source = nullptr;
    QSharedPointer<AllContactsMonitor> m_monitor;
    // Kept so that tests can look at a contact directly, past PersonData.
    AbstractContact::Ptr m_ada, m_bert, m_carl, m_dora;
};

QTEST_MAIN(PersonDataTest)
#include "tst_persondata.moc"
