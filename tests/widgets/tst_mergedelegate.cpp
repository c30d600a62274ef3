// SPDX-License-Identifier: LGPL-2.1-or-later
#include <match.h>
#include <mergedelegate.h>
#include <mergedialog.h>
#include <personsmodel.h>

#include <personstestutils.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QIconEngine>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>

using namespace Amicor;
using namespace PersonsTest;

namespace
{
// An icon that records the sizes its pictures are asked for in.
class RecordingIconEngine : public QIconEngine
{
public:
    // The list is borrowed, not owned: it must outlive the engine and its clones, which write to
    // it through this pointer.
    explicit RecordingIconEngine(QList<QSize> *requests)
        : m_requests(requests)
    {
    }
    // Painting through the engine leaves no record; only a request for a pixmap is counted.
    void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        m_requests->append(size);
        QPixmap pixmap(size);
        pixmap.fill(Qt::darkCyan);
        return pixmap;
    }
    // A clone writes to the same list, so a request made to a copied icon is not lost.
    QIconEngine *clone() const override { return new RecordingIconEngine(m_requests); }

private:
    QList<QSize> *m_requests;
};

// As a user does it: QTest's double click on a widget is the second press alone.
void doubleClick(QWidget *widget, const QPoint &position)
{
    // The plain click comes first so that the selection has already changed when the double click
    // arrives; extendAndContract() depends on that order.
    QTest::mouseClick(widget, Qt::LeftButton, {}, position);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, position);
}

// Seven names, two more than the five pictures the delegate paints. The one at index 5 carries
// markup, to show that names are escaped.
const QStringList candidateNames{"Bo", "Cy", "Di", "Ed", "Fay", "<i>Gus</i>", "Hal"};
} // namespace

// Tests MergeDelegate on a small hand-made list in place of the dialog's. One persons model serves
// the whole run, while init() and cleanup() build and drop the item model, view and delegate
// around each test. The tests call the delegate directly, change the selection or send mouse
// events, then look at the pictures requested, the label's text or the folded state.
class MergeDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PersonManager::instance(m_dir.filePath(QStringLiteral("persondb")));
        QVariantList names{QStringLiteral("Al")};
        for (const QString &name : candidateNames)
            names.append(name);
        // Al takes row 0, so the candidate at index i is person row i + 1; init() counts on this
        // shift when it builds the matches.
        m_persons = makeModel(names);
    }

    void init()
    {
        // Row 0: Al with seven candidates; row 1: Zoe with none; rows 2 to 9: filler.
        m_requests = QList<QList<QSize>>(candidateNames.size());
        m_model = std::make_unique<QStandardItemModel>();
        auto *al = new QStandardItem(QStringLiteral("Al"));
        for (int i = 0; i < candidateNames.size(); ++i) {
            // Each engine keeps the address of one element of m_requests, so that list must have
            // its full size by now and must not grow while the icons live.
            auto *candidate = new QStandardItem(QIcon(new RecordingIconEngine(&m_requests[i])), candidateNames.at(i));
            // Al is the first person of each match and the candidate the second: for Bo, i is 0
            // and the rows are 0 and 1.
            const Match match({Match::NameMatch}, m_persons->index(0, 0), m_persons->index(i + 1, 0));
            candidate->setData(QVariant::fromValue(match), MergeDialog::MatchItemRole);
            al->appendRow(candidate);
        }
        m_model->appendRow(al);
        for (int row = 1; row < 10; ++row)
            m_model->appendRow(new QStandardItem(row == 1 ? QStringLiteral("Zoe") : QStringLiteral("row %1").arg(row)));
        for (int row = 0; row < m_model->rowCount(); ++row) {
            m_model->item(row)->setSizeHint(MergeDelegate::pictureSize());
            // The size hint and this role repeat what the dialog puts on its own items, as
            // grouping() in tst_mergedialog.cpp checks.
            m_model->item(row)->setData(true, Qt::UserRole + 200);
        }

        // Wired as the merge dialog wires it.
        m_view = std::make_unique<QListView>();
        m_view->setModel(m_model.get());
        m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_delegate = new MergeDelegate(m_view.get());
        m_view->setItemDelegate(m_delegate);
        // This has to follow setModel(), which gives the view a new selection model; a connection
        // made earlier would not hear the selection change.
        connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_delegate,
                &MergeDelegate::onSelectedContactsChanged);
        connect(m_view.get(), &QAbstractItemView::doubleClicked, m_delegate, &MergeDelegate::onClickContactParent);
        m_view->resize(450, 300);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup()
    {
        // The view goes before the model it shows. The model takes the icons with it, so no engine
        // still points into m_requests when init() replaces that list.
        m_view.reset();
        m_model.reset();
    }

    void fivePicturesAtMost()
    {
        QCOMPARE(MergeDelegate::pictureSize(), QSize(35, 35));
        QImage canvas(450, 35, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        // initFrom() also sets the rectangle to that of the viewport, so the canvas rectangle is
        // assigned after it.
        option.initFrom(m_view->viewport());
        option.rect = canvas.rect();
        // Showing the view in init() may already have asked for pictures; clearing the lists
        // leaves only what the paint() call below requests.
        for (QList<QSize> &requests : m_requests)
            requests.clear();
        m_delegate->paint(&painter, option, m_model->index(0, 0));
        for (int i = 0; i < candidateNames.size(); ++i) {
            // Whole lists are compared, so Fay at index 4 must be asked for exactly once, at 35 by
            // 35, and Gus at index 5 not at all.
            const QList<QSize> expected = i < 5 ? QList<QSize>{QSize(35, 35)} : QList<QSize>{};
            QVERIFY2(m_requests.at(i) == expected, qPrintable(candidateNames.at(i)));
        }
    }

    void reasonsLabel()
    {
        const QModelIndex al = m_model->index(0, 0);
        m_delegate->onClickContactParent(al);
        auto *label = qobject_cast<QLabel *>(m_delegate->extender(al));
        QVERIFY(label);
        QCOMPARE(label->parentWidget(), m_view->viewport());
        QCOMPARE(label->textFormat(), Qt::RichText);
        QCOMPARE(label->alignment(), Qt::AlignRight);
        QCOMPARE(label->frameStyle(), 54);
        // One paragraph per candidate: name and reasons, the card, and the link that marks it
        // apart; names show as written, never as markup.
        const QStringList paragraphs = label->text().split(QStringLiteral("<p/>"), Qt::SkipEmptyParts);
        // Empty parts are skipped, so a separator at the end of the text does not count as an
        // eighth paragraph.
        QCOMPARE(paragraphs.size(), candidateNames.size());
        for (int i = 0; i < paragraphs.size(); ++i) {
            const QString name = candidateNames.at(i).toHtmlEscaped();
            QVERIFY2(paragraphs.at(i).startsWith(name + QStringLiteral(": Name<br/><small>fake · ")), qPrintable(paragraphs.at(i)));
            QVERIFY2(paragraphs.at(i).endsWith(QStringLiteral("<a href=\"apart:%1\">Not the same person</a>").arg(i)),
                     qPrintable(paragraphs.at(i)));
        }
        QSignalSpy apart(m_delegate, &MergeDelegate::apartRequested);
        // The link is followed without a mouse. The number after the colon is the candidate's row
        // under its group, so 5 must come back as the index of the sixth child of Al.
        Q_EMIT label->linkActivated(QStringLiteral("apart:5"));
        QCOMPARE(apart.size(), 1);
        QCOMPARE(apart.at(0).at(0).value<QModelIndex>(), m_model->index(5, 0, al));

        const QModelIndex zoe = m_model->index(1, 0);
        m_delegate->onClickContactParent(zoe);
        label = qobject_cast<QLabel *>(m_delegate->extender(zoe));
        QVERIFY(label);
        // A row without candidates still unfolds and has a label, but one with no text.
        QVERIFY(label->text().isEmpty());
    }

    void extendAndContract()
    {
        const QModelIndex al = m_model->index(0, 0);
        const QModelIndex zoe = m_model->index(1, 0);
        const QModelIndex other = m_model->index(2, 0);
        QItemSelectionModel *selection = m_view->selectionModel();

        // No call to the delegate is needed: the connection made in init() carries the change of
        // selection to it.
        selection->select(al, QItemSelectionModel::ClearAndSelect);
        QVERIFY(m_delegate->isExtended(al));
        // Selecting another row folds the one left.
        selection->select(zoe, QItemSelectionModel::ClearAndSelect);
        QVERIFY(!m_delegate->isExtended(al));
        QVERIFY(m_delegate->isExtended(zoe));

        // A double click toggles, selected or not.
        m_delegate->onClickContactParent(zoe);
        // Zoe stays selected while folded, so the folded state cannot be read from the selection.
        QVERIFY(!m_delegate->isExtended(zoe));
        m_delegate->onClickContactParent(zoe);
        QVERIFY(m_delegate->isExtended(zoe));
        m_delegate->onClickContactParent(other);
        QVERIFY(m_delegate->isExtended(other));
        QVERIFY(m_delegate->isExtended(zoe));

        // By mouse: the first press selects (and unfolds) the row, the double click folds it again.
        m_delegate->contractEveryItem();
        // Pending events are handled before the row's rectangle is taken, so the click position
        // belongs to the folded list.
        QCoreApplication::processEvents();
        const QPoint alCentre = m_view->visualRect(al).center();
        // Zoe is still selected here. The click moves the selection to Al and unfolds it, then the
        // double click toggles it back to folded.
        doubleClick(m_view->viewport(), alCentre);
        QVERIFY(selection->isSelected(al));
        QVERIFY(!m_delegate->isExtended(al));
        QVERIFY(!m_delegate->isExtended(zoe));
        // Al is already selected this time, so the click changes no selection and only the toggle
        // acts, leaving the row unfolded.
        doubleClick(m_view->viewport(), alCentre);
        QVERIFY(m_delegate->isExtended(al));
    }

private:
    QTemporaryDir m_dir;
    // Kept for the whole run, since the matches built in init() refer to its rows.
    std::unique_ptr<PersonsModel> m_persons;
    std::unique_ptr<QStandardItemModel> m_model;
    // Declared after the model, so the view is also destroyed first if cleanup() has not reset it.
    std::unique_ptr<QListView> m_view;
    MergeDelegate *m_delegate = nullptr;
    // One list of requested sizes for each candidate, in the order of candidateNames.
    QList<QList<QSize>> m_requests;
};

QTEST_MAIN(MergeDelegateTest)
#include "tst_mergedelegate.moc"
