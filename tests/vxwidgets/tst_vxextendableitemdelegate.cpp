// SPDX-License-Identifier: LGPL-2.1-or-later
#include <vxextendableitemdelegate.h>

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace
{
// Drives VxExtendableItemDelegate through a shown QListView over forty rows and checks size hints,
// the extender's geometry, its lifetime and clicks on a check box. Model, view and delegate are
// members rebuilt by init() for each test. The tests that extend a row in the view call settle()
// before they compare the extender with the row's visualRect(), since placement, layout and
// deletion come through posted events. Two of them are table-driven: a number from Change picks
// what happens to the view or the model between extending and checking.
constexpr int rowCount = 40;
constexpr int extenderHeight = 30;

// What happens to the view or the model while a row is extended.
enum Change { Scroll, Resize, InsertAbove, RemoveAbove, SortUp, RemoveRow, RemoveAllRows, ResetModel, ContractAll };

// The label has no parent, so the caller owns it until extendItem() takes it over. Where
// extendItem() is expected to refuse, the tests keep it in a unique_ptr.
QWidget *makeExtender()
{
    auto *label = new QLabel(QStringLiteral("details"));
    label->setFixedHeight(extenderHeight);
    return label;
}

// Runs what the delegate and the view post: placement, layout, deferred deletes.
void settle()
{
    // DeferredDelete events get a call of their own because processEvents() leaves them pending
    // when no event loop runs around it. The last pass handles what the deletions post in turn,
    // such as a new layout.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
} // namespace

class ExtendableItemDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_model = std::make_unique<QStandardItemModel>();
        for (int row = 0; row < rowCount; ++row) {
            auto *item = new QStandardItem(QStringLiteral("row %1").arg(row));
            // Even rows ask for the indicator, odd ones don't; the tests on the indicator and the
            // check box count on row 0 asking.
            item->setData(row % 2 == 0, VxExtendableItemDelegate::ExtendIndicatorRole);
            m_model->appendRow(item);
        }
        m_view = std::make_unique<QListView>();
        m_view->setModel(m_model.get());
        m_delegate = new VxExtendableItemDelegate(m_view.get());
        m_view->setItemDelegate(m_delegate);
        // Forty rows don't fit into 200 pixels, which gives the scroll bar the range that the
        // Scroll case needs.
        m_view->resize(240, 200);
        m_view->show();
        // Row rectangles and isVisible() mean something only in a shown view. If this fails in
        // init(), QtTest skips the test function.
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }
    void cleanup()
    {
        m_view.reset();
        m_model.reset();
    }

    void rowGrowsByItsExtender();
    void extenderFollowsTheRow_data();
    void extenderFollowsTheRow();
    void extenderGoesAway_data();
    void extenderGoesAway();
    void extendingAgainReplacesTheExtender();
    void indicatorTakesRoomOnlyWhereAsked();
    void checkBoxAnswersWhereItIsPainted();
    void withoutAView();

private:
    QModelIndex row(int row) const { return m_model->index(row, 0); }
    QSize hint(int row) const
    {
        // Asks the delegate directly, so the answer shows its state at once, before the view has
        // laid out its rows again.
        QStyleOptionViewItem option;
        option.initFrom(m_view->viewport());
        return m_delegate->sizeHint(option, this->row(row));
    }
    // The extender sits right below its row's own part, across the row's width.
    void verifyPlacement(QWidget *extender, int row)
    {
        const QRect rect = m_view->visualRect(this->row(row));
        QVERIFY(extender->isVisible());
        QCOMPARE(extender->parentWidget(), m_view->viewport());
        // The row's rectangle includes the extender: with top 100 and height 47 its bottom is 146,
        // and the extender starts at 146 + 1 - 30 = 117 and ends at 146 too.
        QCOMPARE(extender->geometry(), QRect(rect.left(), rect.bottom() + 1 - extenderHeight, rect.width(), extenderHeight));
    }

    std::unique_ptr<QStandardItemModel> m_model;
    std::unique_ptr<QListView> m_view;
    VxExtendableItemDelegate *m_delegate = nullptr;
};

void ExtendableItemDelegateTest::rowGrowsByItsExtender()
{
    const QSize folded = hint(2);
    QSignalSpy created(m_delegate, &VxExtendableItemDelegate::extenderShown);
    QWidget *extender = makeExtender();
    m_delegate->extendItem(extender, row(2));
    QVERIFY(m_delegate->isExtended(row(2)));
    QVERIFY(!m_delegate->isExtended(row(3)));
    QCOMPARE(m_delegate->extender(row(2)), extender);
    QCOMPARE(created.size(), 1);
    QCOMPARE(hint(2), folded + QSize(0, extenderHeight));
    settle();
    verifyPlacement(extender, 2);
    QCOMPARE(m_view->visualRect(row(2)).height(), folded.height() + extenderHeight);
    // The rows below make room.
    QCOMPARE(m_view->visualRect(row(3)).top(), m_view->visualRect(row(2)).bottom() + 1);

    // Turns null when the widget is destroyed, which is how the test sees, after settle(), that
    // contracting deletes the extender.
    QPointer<QWidget> guard(extender);
    m_delegate->contractItem(row(2));
    QVERIFY(!m_delegate->isExtended(row(2)));
    QCOMPARE(hint(2), folded);
    settle();
    QVERIFY(guard.isNull());
    QCOMPARE(m_view->visualRect(row(2)).height(), folded.height());
}

void ExtendableItemDelegateTest::extenderFollowsTheRow_data()
{
    QTest::addColumn<int>("change");
    // Where row 10 ends up: three rows inserted above make it 13, two removed make it 8, and the
    // new text "first" sorts ahead of each "row N", which makes it 0.
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("the view scrolls") << int(Scroll) << 10;
    QTest::newRow("the view gets wider") << int(Resize) << 10;
    QTest::newRow("rows inserted above") << int(InsertAbove) << 13;
    QTest::newRow("rows removed above") << int(RemoveAbove) << 8;
    QTest::newRow("sorting moves the row up") << int(SortUp) << 0;
}

void ExtendableItemDelegateTest::extenderFollowsTheRow()
{
    QFETCH(int, change);
    QFETCH(int, rowAfter);
    QWidget *extender = makeExtender();
    m_delegate->extendItem(extender, row(10));
    settle();
    verifyPlacement(extender, 10);
    const QRect before = extender->geometry();

    switch (change) {
    case Scroll:
        m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + 3);
        break;
    case Resize:
        m_view->resize(320, 200);
        break;
    case InsertAbove:
        m_model->insertRows(0, 3);
        break;
    case RemoveAbove:
        m_model->removeRows(0, 2);
        break;
    case SortUp:
        m_model->item(10)->setText(QStringLiteral("first"));
        m_model->sort(0);
        break;
    }
    settle();
    QVERIFY(m_delegate->isExtended(row(rowAfter)));
    QCOMPARE(m_delegate->extender(row(rowAfter)), extender);
    verifyPlacement(extender, rowAfter);
    // Guards against a change that did nothing: with the extender still in its old place the
    // checks above could pass as well.
    QVERIFY(extender->geometry() != before);
}

void ExtendableItemDelegateTest::extenderGoesAway_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("its row is removed") << int(RemoveRow);
    QTest::newRow("all rows are removed") << int(RemoveAllRows);
    QTest::newRow("the model resets") << int(ResetModel);
    QTest::newRow("everything is folded") << int(ContractAll);
}

void ExtendableItemDelegateTest::extenderGoesAway()
{
    QFETCH(int, change);
    QPointer<QWidget> extender = makeExtender();
    QPointer<QWidget> other = makeExtender();
    m_delegate->extendItem(extender, row(4));
    m_delegate->extendItem(other, row(6));
    settle();
    // Created after both extenders are in place, so that it counts the deletions caused by the
    // change alone.
    QSignalSpy destroyed(m_delegate, &VxExtendableItemDelegate::extenderAboutToBeDeleted);

    switch (change) {
    case RemoveRow:
        m_model->removeRow(4);
        break;
    case RemoveAllRows:
        // Reported to the view as a removal of rows, while clear() below reports a model reset;
        // the delegate has to handle both.
        m_model->setRowCount(0);
        break;
    case ResetModel:
        m_model->clear();
        break;
    case ContractAll:
        m_delegate->contractEveryItem();
        break;
    }
    settle();
    QVERIFY(extender.isNull());
    if (change == RemoveRow) {
        // The other row keeps its extender, one row further up.
        QCOMPARE(destroyed.size(), 1);
        QVERIFY(other);
        QCOMPARE(m_delegate->extender(row(5)), other.data());
        verifyPlacement(other, 5);
    } else {
        QCOMPARE(destroyed.size(), 2);
        QVERIFY(other.isNull());
    }
}

void ExtendableItemDelegateTest::extendingAgainReplacesTheExtender()
{
    QPointer<QWidget> first = makeExtender();
    QWidget *second = makeExtender();
    m_delegate->extendItem(first, row(1));
    m_delegate->extendItem(second, row(1));
    const QSize extended = hint(1);
    settle();
    QVERIFY(first.isNull());
    QCOMPARE(m_delegate->extender(row(1)), second);
    verifyPlacement(second, 1);
    // Not counted twice.
    m_delegate->contractItem(row(1));
    QCOMPARE(hint(1), extended - QSize(0, extenderHeight));

    // Nothing to extend: the widget is left to the caller.
    std::unique_ptr<QWidget> orphan(makeExtender());
    m_delegate->extendItem(orphan.get(), QModelIndex());
    // Row 1 was folded above, so isExtended() would reveal a null widget that got accepted.
    m_delegate->extendItem(nullptr, row(1));
    QVERIFY(!m_delegate->isExtended(row(1)));
    QVERIFY(!orphan->parent());
}

void ExtendableItemDelegateTest::indicatorTakesRoomOnlyWhereAsked()
{
    QStyledItemDelegate plain;
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    // Rows 0 and 1 hold the same text; only row 0 asks for the indicator.
    m_model->item(1)->setText(m_model->item(0)->text());
    QCOMPARE(m_delegate->sizeHint(option, row(1)), plain.sizeHint(option, row(1)));
    QVERIFY(m_delegate->sizeHint(option, row(0)).width() > plain.sizeHint(option, row(0)).width());

    QPixmap wide(40, 10);
    wide.fill(Qt::black);
    const int before = m_delegate->sizeHint(option, row(0)).width();
    m_delegate->setExtendPixmap(wide);
    QCOMPARE(m_delegate->extendPixmap().size(), wide.size());
    QVERIFY(m_delegate->sizeHint(option, row(0)).width() > before);
}

void ExtendableItemDelegateTest::checkBoxAnswersWhereItIsPainted()
{
    QStandardItem *item = m_model->item(0);
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    QStyleOptionViewItem option;
    option.initFrom(m_view->viewport());
    // Both hints include the check box by now, so the difference is the indicator's share of the
    // width.
    const int indicator = m_delegate->sizeHint(option, row(0)).width() - QStyledItemDelegate().sizeHint(option, row(0)).width();
    QVERIFY(indicator > 0);

    // Where the box would be without the indicator, and where it is: beside the indicator.
    const auto boxCentre = [&](int shift) {
        QStyleOptionViewItem box(option);
        // Only the left edge moves: the style then lays out the box as if the row began to the
        // right of the indicator.
        box.rect = m_view->visualRect(row(0)).adjusted(shift, 0, 0, 0);
        // Without this flag the style reserves no room for a check box.
        box.features |= QStyleOptionViewItem::HasCheckIndicator;
        return m_view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, m_view.get()).center();
    };
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, boxCentre(0));
    QCOMPARE(item->checkState(), Qt::Unchecked);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, boxCentre(indicator));
    QCOMPARE(item->checkState(), Qt::Checked);
}

void ExtendableItemDelegateTest::withoutAView()
{
    // Has to be announced before the delegate is built; the test also fails if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, "VxExtendableItemDelegate: no view given, so no row can be extended");
    VxExtendableItemDelegate delegate(nullptr);
    std::unique_ptr<QWidget> extender(makeExtender());
    delegate.extendItem(extender.get(), row(0));
    QVERIFY(!delegate.isExtended(row(0)));
    QVERIFY(!extender->parent());
    QStyleOptionViewItem option;
    QImage canvas(200, 40, QImage::Format_ARGB32);
    QPainter painter(&canvas);
    option.rect = canvas.rect();
    // The pixels aren't checked: what counts is that painting and sizing work without a view or a
    // widget in the option.
    delegate.paint(&painter, option, row(0));
    QVERIFY(delegate.sizeHint(option, row(0)).isValid());
}

QTEST_MAIN(ExtendableItemDelegateTest)
#include "tst_vxextendableitemdelegate.moc"
