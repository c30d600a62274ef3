// SPDX-License-Identifier: LGPL-2.1-or-later
#include <apartstore.h>
#include <match.h>
#include <mergedelegate.h>
#include <mergedialog.h>
#include <personmanager.h>
#include <personsmodel.h>
#include <vxpixmapsequencewidget.h>

#include <personstestutils.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

using namespace Amicor;
using namespace PersonsTest;

namespace
{
// Each ignoreMessage() call with this text stands for one warning and fails the test if that
// warning does not come, so the calls must match the number of refused requests.
const char launchWarning[] = "MergeDialog failed to launch the duplicates research";

// A group as the list shows it: the person row of the group, then each candidate's row.
using Group = QPair<int, QList<int>>;

QListView *listOf(MergeDialog &dialog)
{
    return dialog.findChild<QListView *>();
}

// Gives null if the list shows another kind of model.
QStandardItemModel *duplicatesOf(MergeDialog &dialog)
{
    return qobject_cast<QStandardItemModel *>(listOf(dialog)->model());
}

QPushButton *button(MergeDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return dialog.findChild<QDialogButtonBox *>()->button(which);
}

// The search has delivered once the delegate is in place.
bool searched(MergeDialog &dialog)
{
    // Until then the list has another delegate, and the cast gives null.
    return qobject_cast<MergeDelegate *>(listOf(dialog)->itemDelegate()) != nullptr;
}

// The row of a loose contact made by makeModel(), or -1.
int rowOfUri(const QString &uri)
{
    bool ok = false;
    // Takes what follows the first slash as the row, then builds the URI again from it. A URI that
    // ends in a number but has another form is thus turned down with -1, as is one without a
    // number.
    const int row = uri.section(u'/', 1).toInt(&ok);
    return ok && contactUri(row) == uri ? row : -1;
}

// Turns the tree of items into plain row numbers that a test can compare in one go. The group's
// row comes from its URI, the candidates' rows from the second index of their matches. One
// candidate whose URI and match disagree empties the whole result, so a comparison with expected
// groups then fails.
QList<Group> groups(MergeDialog &dialog)
{
    QList<Group> result;
    const QStandardItem *root = duplicatesOf(dialog)->invisibleRootItem();
    for (int row = 0; row < root->rowCount(); ++row) {
        const QStandardItem *group = root->child(row);
        Group shown{rowOfUri(group->data(MergeDialog::UriItemRole).toString()), {}};
        for (int child = 0; child < group->rowCount(); ++child) {
            const QStandardItem *candidate = group->child(child);
            const auto match = candidate->data(MergeDialog::MatchItemRole).value<Match>();
            // The candidate shows the match's other person.
            if (rowOfUri(candidate->data(MergeDialog::UriItemRole).toString()) != match.secondIndex.row())
                return {};
            shown.second.append(match.secondIndex.row());
        }
        result.append(shown);
    }
    return result;
}

// Sets a loaded model and waits for the search. The model reports itself initialised
// after the search has begun, and that second request only warns.
void search(MergeDialog &dialog, PersonsModel *model)
{
    // The warning is announced before the model is set, so it is caught whenever it comes.
    QTest::ignoreMessage(QtWarningMsg, launchWarning);
    dialog.setPersonsModel(model);
    QTRY_VERIFY(searched(dialog));
}

// A job that has failed, as a search could.
class FailingJob : public VxJob
{
public:
    // The error is set at construction, so the job counts as failed without being started; start()
    // has nothing to do.
    FailingJob()
    {
        setError(FirstSubclassError);
        // These words must come back at the end of the status text in failedSearchIsShown().
        setErrorDetails(QStringLiteral("the book could not be read"));
    }
    void start() override {}
};

// A model whose rows decorate themselves with text.
class UndecoratedModel : public PersonsModel
{
public:
    // Only the decoration is replaced; names, URIs and the other roles still come from
    // PersonsModel, so the search finds its duplicates as usual.
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DecorationRole ? QVariant(QStringLiteral("not a picture")) : PersonsModel::data(index, role);
    }
};
} // namespace

// Drives MergeDialog from setting a model to the closing of the dialog. Most tests make contacts
// with makeModel(), whose row numbers tie a contact's URI to its place, let search() wait for the
// result and compare groups() with the expected rows. The later steps go through the real check
// boxes and buttons. The person database and the store of contacts marked apart are shared by the
// whole run, so what a test leaves there has to be undone.
class MergeDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The path is given only here; the tests below call instance() without one and work on
        // this database.
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
    }
    // Runs before each test function and each data row. The persons merged by
    // checkedGroupsAreMerged() would otherwise still be there when cancelRejects() expects none.
    void init() { unmergeAll(); }

    void construction()
    {
        MergeDialog dialog;
        QCOMPARE(dialog.metaObject()->className(), "Amicor::MergeDialog");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Duplicates Manager"));
        QCOMPARE(dialog.minimumSize(), QSize(450, 350));
        QCOMPARE(listOf(dialog)->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(duplicatesOf(dialog)->rowCount(), 0);
        auto *busy = dialog.findChild<VxPixmapSequenceWidget *>();
        QVERIFY(busy);
        // The dialog is never shown in this test, so isVisible() would be false in any case;
        // isHidden() tells that the animation itself was hidden.
        QVERIFY(busy->isHidden());
        QCOMPARE(busy->interval(), 100);
        QCOMPARE(busy->sizeHint(), QSize(22, 22));
        QCOMPARE(dialog.findChild<QDialogButtonBox *>()->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    }

    void grouping_data()
    {
        QTest::addColumn<QVariantList>("names");
        QTest::addColumn<QList<Group>>("expected");
        // Rows 0, 1 and 2 pair up as 0-1, 0-2 and 1-2. All three pairs stand under row 0, and
        // their second rows read 1, 2, 2.
        QTest::newRow("three equal names: one group, the last row twice")
            << QVariantList{"Ann", "Ann", "Ann"} << QList<Group>{{0, {1, 2, 2}}};
        // Ann has rows 1, 3 and 4 and comes before Zed, with rows 0 and 2, although Zed is first
        // in the model. Ann's pairs 1-3, 1-4 and 3-4 give 3, 4, 4; Bob has no partner and does not
        // appear.
        QTest::newRow("groups sorted by name")
            << QVariantList{"Zed", "Ann", "Zed", "Ann", "Ann", "Bob"} << QList<Group>{{1, {3, 4, 4}}, {0, {2}}};
        QTest::newRow("no duplicates, no groups") << QVariantList{"Ann", "Bob"} << QList<Group>{};
    }
    void grouping()
    {
        QFETCH(QVariantList, names);
        QFETCH(QList<Group>, expected);
        const auto model = makeModel(names);
        MergeDialog dialog;
        search(dialog, model.get());
        QCOMPARE(groups(dialog), expected);

        // Every item, group or candidate, follows the same recipe.
        QStandardItemModel *duplicates = duplicatesOf(dialog);
        // Collects each group followed by its candidates, so the checks below treat both levels
        // alike.
        QModelIndexList items;
        for (int row = 0; row < duplicates->rowCount(); ++row) {
            const QModelIndex group = duplicates->index(row, 0);
            items.append(group);
            for (int child = 0; child < duplicates->rowCount(group); ++child)
                items.append(duplicates->index(child, 0, group));
        }
        for (const QModelIndex &item : std::as_const(items)) {
            // The row found from the URI leads back to the name in the test data, so an item with
            // the name of one contact and the URI of another is noticed.
            const int person = rowOfUri(item.data(MergeDialog::UriItemRole).toString());
            QCOMPARE(item.data().toString(), names.at(person).toString());
            QVERIFY(duplicates->itemFromIndex(item)->isCheckable());
            QCOMPARE(item.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
            QCOMPARE(item.data(Qt::SizeHintRole).toSize(), QSize(35, 35));
            QCOMPARE(item.data(Qt::UserRole + 200).toBool(), true);
            QVERIFY(!item.data(Qt::DecorationRole).value<QIcon>().isNull());
        }
    }

    void unknownDecorationLeavesAnEmptyIcon()
    {
        // The returned model is dropped at once; the one declared next reads the two contacts from
        // the installed source.
        makeModel(QVariantList{"Ann", "Ann"}); // installs the source
        UndecoratedModel model;
        MergeDialog dialog;
        // Two warnings, one for the group's item and one for its single candidate. They come on
        // top of the one that search() announces.
        for (int item = 0; item < 2; ++item)
            QTest::ignoreMessage(QtWarningMsg, "unknown decoration type QString");
        search(dialog, &model);
        QVERIFY(duplicatesOf(dialog)->item(0)->icon().isNull());
    }

    void emptyOkClosesWhenTheSolverIsDone()
    {
        const auto model = makeModel(QVariantList{"Ann", "Ann", "Bob"});
        MergeDialog dialog;
        // The dialog has to be on screen, because the animation counts as visible only if its
        // parents are.
        dialog.show();
        search(dialog, model.get());
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        // The group of two stays unchecked, so there is nothing to merge, yet the dialog still
        // takes the same path through the solver.
        button(dialog, QDialogButtonBox::Ok)->click();
        // The merge runs from the event loop, with the animation on and the list disabled.
        QCOMPARE(accepted.size(), 0);
        QVERIFY(dialog.findChild<VxPixmapSequenceWidget *>()->isVisible());
        QVERIFY(!listOf(dialog)->isEnabled());
        QVERIFY(!button(dialog, QDialogButtonBox::Ok)->isEnabled());
        // wait() runs the event loop in which the solver works, and returns at the signal or after
        // five seconds.
        QVERIFY(accepted.wait(5000));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The pair was proposed but not checked, so no person was made and the three contacts keep
        // their own rows.
        QVERIFY(PersonManager::instance()->allPersons().isEmpty());
        QCOMPARE(model->rowCount(), 3);
    }

    void checkedGroupsAreMerged()
    {
        const auto model = makeModel(QVariantList{"Ann", "Ann", "Ann", "Cy", "Cy", "Dee", "Dee"});
        MergeDialog dialog;
        search(dialog, model.get());
        // Three groups, one for each case below: fully checked, partly checked, and unchecked with
        // a checked candidate.
        QCOMPARE(groups(dialog), (QList<Group>{{0, {1, 2, 2}}, {3, {4}}, {5, {6}}}));
        QStandardItem *ann = duplicatesOf(dialog)->item(0);
        ann->setCheckState(Qt::Checked);
        // The candidates' own boxes count for nothing, a partly checked group neither.
        ann->child(0)->setCheckState(Qt::Unchecked);
        duplicatesOf(dialog)->item(1)->setCheckState(Qt::PartiallyChecked);
        duplicatesOf(dialog)->item(2)->child(0)->setCheckState(Qt::Checked);

        QSignalSpy accepted(&dialog, &QDialog::accepted);
        button(dialog, QDialogButtonBox::Ok)->click();
        QVERIFY(accepted.wait(5000));

        const QMultiHash<QString, QString> persons = PersonManager::instance()->allPersons();
        // The hash holds one entry for each contact, keyed by person, so the unique keys count the
        // persons: only the Anns became one.
        QCOMPARE(persons.uniqueKeys().size(), 1);
        const QString person = persons.uniqueKeys().constFirst();
        QStringList members = persons.values(person);
        // The hash promises no useful order for the contacts of a person, so they are sorted
        // before the comparison.
        members.sort();
        QCOMPARE(members, (QStringList{contactUri(0), contactUri(1), contactUri(2)}));
        // Seven contacts, three of them now one person: 7 - 3 + 1 = 5 rows. The model may follow
        // the database a little later, so the check is repeated until it holds.
        QTRY_COMPARE(model->rowCount(), 5);
        const QModelIndex merged = model->indexForPersonUri(person);
        QVERIFY(merged.isValid());
        QCOMPARE(model->rowCount(merged), 3);
    }

    void searchWaitsForTheModel()
    {
        // The pointer is kept because the test itself feeds this source and decides when its fetch
        // is complete.
        auto *source = new FakeDataSource(QStringLiteral("fake"), false);
        PersonPluginManager::setDataSourcePlugins({{QStringLiteral("fake"), source}});
        PersonsModel model;
        QCOMPARE(model.rowCount(), 0);
        MergeDialog dialog;
        QTest::ignoreMessage(QtWarningMsg, launchWarning);
        dialog.setPersonsModel(&model);

        source->monitor()->add(contactUri(0), namedContact(QStringLiteral("Ann")));
        source->monitor()->add(contactUri(1), namedContact(QStringLiteral("Ann")));
        // Both contacts have been added by now, but that alone does not bring a result: the search
        // waits until the fetch is complete.
        QVERIFY(!searched(dialog));
        source->monitor()->completeFetch();
        QTRY_VERIFY(searched(dialog));
        QCOMPARE(groups(dialog), (QList<Group>{{0, {1}}}));

        // Searched once: another model only gets the warning.
        auto *delegate = listOf(dialog)->itemDelegate();
        // The source has finished its fetch, so this model has both contacts at once.
        PersonsModel second;
        QCOMPARE(second.rowCount(), 2);
        // Once when set, once when it reports itself initialised.
        QTest::ignoreMessage(QtWarningMsg, launchWarning);
        QTest::ignoreMessage(QtWarningMsg, launchWarning);
        dialog.setPersonsModel(&second);
        // Leaves time for the second warning and for a search, had one begun, to change the
        // delegate.
        QTest::qWait(20);
        // The same pointer as before shows that the list was not set up anew.
        QCOMPARE(listOf(dialog)->itemDelegate(), delegate);
    }

    void cancelRejects()
    {
        const auto model = makeModel(QVariantList{"Ann", "Ann"});
        MergeDialog dialog;
        dialog.show();
        search(dialog, model.get());
        // The group is checked so that Cancel has a choice to discard; with nothing checked, the
        // empty database below would prove little.
        duplicatesOf(dialog)->item(0)->setCheckState(Qt::Checked);
        button(dialog, QDialogButtonBox::Cancel)->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A merge would run from the event loop, so the loop gets some time before the database is
        // looked at.
        QTest::qWait(20);
        QVERIFY(PersonManager::instance()->allPersons().isEmpty());
    }

    void rulesChosenByTheUser()
    {
        // Two names, one address: only the e-mail rule joins them.
        const QString address = QStringLiteral("ana@example.org");
        // The map is sorted by URI. Both contacts carry the address as their single e-mail and in
        // the list of all e-mails.
        const auto model = makeModel(QMap<QString, AbstractContact::Ptr>{
            {contactUri(0), namedContact(QStringLiteral("Ana"), {{AbstractContact::EmailProperty, address},
                                                                 {AbstractContact::AllEmailsProperty, QStringList{address}}})},
            {contactUri(1), namedContact(QStringLiteral("A. Müller"), {{AbstractContact::EmailProperty, address},
                                                                       {AbstractContact::AllEmailsProperty, QStringList{address}}})},
        });
        MergeDialog dialog;
        search(dialog, model.get());
        // Only the name rule is on at first, and the two names differ.
        QVERIFY(groups(dialog).isEmpty());
        QCOMPARE(statusOf(dialog), QStringLiteral("No duplicates found."));

        QCheckBox *email = ruleBox(dialog, "Same e-mail address");
        QVERIFY(email);
        QVERIFY(ruleBox(dialog, "Same name")->isChecked());
        // The click adds its rule to the name rule and starts a new search, whose result arrives
        // later; hence the repeated check of the groups.
        email->click();
        QCOMPARE(dialog.duplicateRules(), DuplicatesFinder::NameRule | DuplicatesFinder::EmailRule);
        QTRY_COMPARE(groups(dialog), (QList<Group>{{0, {1}}}));

        // Set in code, the rules show in the boxes.
        dialog.setDuplicateRules(DuplicatesFinder::PhoneRule);
        // Setting the rules replaces the whole set and does not add to it: the e-mail box goes off
        // when only the phone rule is given.
        QVERIFY(!email->isChecked());
        QVERIFY(ruleBox(dialog, "Same phone number")->isChecked());
    }

    void nicknameRuleChosenByTheUser()
    {
        // The full names differ, so the name rule finds nothing; the pair appears once the
        // nickname rule is on.
        const auto model = makeModel(QVariantList{"Tom Fischer", "Thomas Fischer"});
        MergeDialog dialog;
        search(dialog, model.get());
        QVERIFY(groups(dialog).isEmpty());

        QCheckBox *nickname = ruleBox(dialog, "Nickname");
        QVERIFY(nickname);
        QVERIFY(!nickname->isChecked());
        nickname->click();
        QCOMPARE(dialog.duplicateRules(), DuplicatesFinder::NameRule | DuplicatesFinder::NicknameRule);
        QTRY_COMPARE(groups(dialog), (QList<Group>{{0, {1}}}));
    }

    void notTheSamePerson_data()
    {
        QTest::addColumn<bool>("wholeGroup");
        QTest::newRow("one card of a group") << false;
        QTest::newRow("the whole group") << true;
    }
    void notTheSamePerson()
    {
        QFETCH(bool, wholeGroup);
        const auto model = makeModel(QVariantList{"Ann", "Ann", "Ann"});
        MergeDialog dialog;
        search(dialog, model.get());
        QCOMPARE(groups(dialog), (QList<Group>{{0, {1, 2, 2}}}));
        // One store for the whole process, which is why the marks are taken back at the end of the
        // test.
        ApartStore *apart = ApartStore::instance();

        const QModelIndex group = duplicatesOf(dialog)->index(0, 0);
        if (wholeGroup) {
            // The button acts on the current row, so the group is made current before it is used.
            listOf(dialog)->setCurrentIndex(group);
            auto *apartButton = dialog.findChild<QPushButton *>(QStringLiteral("apartButton"));
            QVERIFY(apartButton->isEnabled());
            apartButton->click();
            QVERIFY(groups(dialog).isEmpty());
            QVERIFY(apart->isApart(contactUri(0), contactUri(1)));
            QVERIFY(apart->isApart(contactUri(0), contactUri(2)));
            // The mark covers the candidates among themselves too, not only each of them against
            // the group's own person.
            QVERIFY(apart->isApart(contactUri(1), contactUri(2)));
        } else {
            auto *delegate = qobject_cast<MergeDelegate *>(listOf(dialog)->itemDelegate());
            // Stands in for the link in the unfolded label: the signal carries the first
            // candidate, which is row 1.
            Q_EMIT delegate->apartRequested(duplicatesOf(dialog)->index(0, 0, group));
            // The card of row 1 goes and both cards of row 2 stay, so 1, 2, 2 becomes 2, 2. The
            // list changes at once, without a new search.
            QCOMPARE(groups(dialog), (QList<Group>{{0, {2, 2}}}));
            QVERIFY(apart->isApart(contactUri(0), contactUri(1)));
            QVERIFY(!apart->isApart(contactUri(0), contactUri(2)));
        }
        // The next search no longer proposes them.
        MergeDialog again;
        // No warning is announced here: this model reported itself initialised during the first
        // search and does not do so again.
        again.setPersonsModel(model.get());
        QTRY_VERIFY(searched(again));
        // With one card marked, the pairs 0-2 and 1-2 remain and there is still a group; with the
        // whole group marked, no pair is left.
        QCOMPARE(groups(again).isEmpty(), wholeGroup);
        // Goes through the pairs 0-1, 0-2 and 1-2. The next data row uses the same URIs, and marks
        // left in the store would hide its group; init() does not touch them.
        for (int first = 0; first < 3; ++first) {
            for (int second = first + 1; second < 3; ++second)
                (void)apart->unmarkApart(contactUri(first), {contactUri(second)});
        }
    }

    void failedSearchIsShown()
    {
        const auto model = makeModel(QVariantList{"Ann", "Ann"});
        MergeDialog dialog;
        // The steps of search() are written out because the state between setting the model and
        // the result is checked too.
        QTest::ignoreMessage(QtWarningMsg, launchWarning);
        dialog.setPersonsModel(model.get());
        // While the search runs, the finder is a child of the dialog.
        QVERIFY(dialog.findChild<DuplicatesFinder *>());
        QCOMPARE(statusOf(dialog), QStringLiteral("Searching for duplicates…"));
        QTRY_VERIFY(searched(dialog));
        QCOMPARE(groups(dialog).size(), 1);
        // The finder fails only when killed, which it refuses: a job of the test's own
        // brings a failure to the slot the finder's result() reaches.
        FailingJob failed;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^the search for duplicates failed")));
        // The slot is called by name through the meta-object, so its name and argument type must
        // match exactly; invokeMethod() returns false if there is no such slot.
        QVERIFY(QMetaObject::invokeMethod(&dialog, "searchForDuplicatesFinished", Q_ARG(VxJob *, &failed)));
        QCOMPARE(statusOf(dialog), QStringLiteral("The search for duplicates failed: the book could not be read"));
        // The group found by the first search must not stay in the list after a failure.
        QVERIFY(groups(dialog).isEmpty());
    }

private:
    static QString statusOf(MergeDialog &dialog)
    {
        return dialog.findChild<QLabel *>(QStringLiteral("statusLabel"))->text();
    }
    static QCheckBox *ruleBox(MergeDialog &dialog, const char *text)
    {
        // The box is found by its exact visible text, so the English wording in the tests must
        // follow that of the dialog. Without a match the result is null, which callers check
        // before they click.
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
            if (box->text() == QLatin1String(text))
                return box;
        }
        return nullptr;
    }

    // Holds the database for the whole run; the directory is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(MergeDialogTest)
#include "tst_mergedialog.moc"
