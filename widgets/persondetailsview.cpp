// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailsview.h"

#include "abstractfieldwidgetfactory.h"
#include "amicortext_p.h"
#include "amicorwidgets_debug_p.h"
#include "cardfieldsplugin_p.h"
#include "contacteditordialog.h"
#include "emailfieldsplugin_p.h"
#include "personavatar.h"
#include "personcards_p.h"
#include "persondetailspresentation_p.h"
#include "personsummary_p.h"

#include <abstractcontact.h>
#include <apartstore.h>
#include <global.h>
#include <persondata.h>
#include <personactions.h>
#include <personmanager.h>

#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
// Shows one person and keeps up with its changes. setPerson() and follow() choose currentPerson;
// reload() then rebuilds the header, action buttons, field rows and contacts box from it. reload()
// also records shownUri and shownContacts, which contactJoined() and contactLeft() compare with
// the store's merge and split signals to decide whether to follow() the contacts to another
// person. Button handlers report failures through showMessage(). A person made by follow() belongs
// to the view and is remembered in followedPerson; one given to setPerson() stays the caller's.
class PersonDetailsViewPrivate
{
public:
    explicit PersonDetailsViewPrivate(PersonDetailsView *q)
        : q(q)
    {
    }
    // The factories are held by plain pointers and owned here, the built-in ones and those from
    // plug-ins alike.
    ~PersonDetailsViewPrivate() { qDeleteAll(fieldFactories); }

    void createFactories();
    void showPresentation(const PersonData *person);
    QWidget *actionsRow(const PersonData &person, QWidget *parent);
    QWidget *contactsBox(const PersonData &person, QWidget *parent);
    void runAction(QAction *action);
    void showMessage(const QString &text);
    void follow(const QString &personUri);
    void contactJoined(const QString &contactUri, const QString &personUri);
    void contactLeft(const QString &contactUri);

    PersonDetailsView *const q;
    // Guarded: the view does not own the person, which may go first.
    QPointer<PersonData> currentPerson;
    // The person the view made itself when the shown one was merged or split.
    QPointer<PersonData> followedPerson;
    // What reload() last put on screen. The merge and split handlers compare with this, not with
    // what currentPerson reports by the time the signal comes.
    QString shownUri;
    QStringList shownContacts;
    PersonDetailsPresentation presentation;
    QWidget *fieldsWidget = nullptr;
    // Sits outside fieldsWidget, so a message outlasts a reload(); setPerson() clears it.
    QLabel *messageLabel = nullptr;
    // The order here is the order of the rows in the form.
    QList<AbstractFieldWidgetFactory *> fieldFactories;
};

void PersonDetailsViewPrivate::createFactories()
{
    // The e-mail addresses first, then what a card holds, in the order of an address book.
    fieldFactories = {
        new EmailFieldsPlugin,
        new CardFieldsPlugin(CardFieldsPlugin::Phone),
        new CardFieldsPlugin(CardFieldsPlugin::Address),
        new CardFieldsPlugin(CardFieldsPlugin::Organization),
        new CardFieldsPlugin(CardFieldsPlugin::Title),
        new CardFieldsPlugin(CardFieldsPlugin::Birthday),
        new CardFieldsPlugin(CardFieldsPlugin::Note),
    };
    // Plug-in factories are appended, so their rows come below the built-in ones. One that fails
    // to load is logged and skipped, and the view works without it.
    const QList<VxPluginMetaData> plugins = VxPluginMetaData::findPlugins(QStringLiteral("amicor/widgets"));
    for (const VxPluginMetaData &metaData : plugins) {
        const auto result = VxPluginFactory::instantiatePlugin<AbstractFieldWidgetFactory>(metaData);
        if (!result) {
            qCWarning(lcPeopleWidgets) << "could not load the field-widget plug-in" << metaData.fileName()
                                       << result.errorDetails;
            continue;
        }
        fieldFactories.append(result.plugin);
    }
}

void PersonDetailsViewPrivate::showPresentation(const PersonData *person)
{
    if (!person) {
        presentation.showNoPerson();
        return;
    }
    const QSize avatarSize(96, 96);
    // Null when the person has no usable picture; PersonAvatar::picture() then paints the
    // initials, so the label gets a pixmap either way.
    const QImage photo = PersonAvatar::photoOf(person->contactCustomProperty(AbstractContact::PictureProperty));
    presentation.avatarPixmapLabel->setPixmap(
        PersonAvatar::picture(photo, person->name(), avatarSize, presentation.avatarPixmapLabel->devicePixelRatioF()));
    presentation.avatarPixmapLabel->setAccessibleName(amicorText("@info:accessible", "Picture of %1").subs(person->name()).toString());
    const QString presence = person->presenceIconName();
    presentation.presencePixmapLabel->setPixmap(
        QIcon::fromTheme(presence).pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off));
    presentation.nameLabel->setText(person->name());
    // The count is shown from two contacts up; for a single contact the label is emptied.
    const int contacts = int(person->contactUris().size());
    presentation.detailsLabel->setText(
        contacts > 1 ? amicorText("number of contacts of a person", "%1 contacts").subs(contacts).toString() : QString());
}

QWidget *PersonDetailsViewPrivate::actionsRow(const PersonData &person, QWidget *parent)
{
    // Built before it is known whether there are any actions, because actionsForPerson() takes it
    // as an argument. With no actions it is deleted again and the caller gets null.
    auto *row = new QWidget(parent);
    auto *layout = new QGridLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    const QList<QAction *> actions = actionsForPerson(person.personUri(), row);
    // Counted in a pass of its own, since the first button already has to know whether a later
    // action shares its text. Two "Send e-mail" actions give a count of 2, so both get their
    // target appended; a single "Call" stays bare, as does an action without a URL in its data.
    QHash<QString, int> sameText;
    for (const QAction *action : actions)
        ++sameText[action->text()];
    // Two columns; a text that several actions share ("Send e-mail") says to whom.
    constexpr int columns = 2;
    for (int i = 0; i < actions.size(); ++i) {
        QAction *action = actions.at(i);
        const QString target = action->data().toUrl().path();
        const QString text = sameText.value(action->text()) > 1 && !target.isEmpty()
            ? amicorText("action (its target)", "%1: %2").subs(action->text()).subs(target).toString()
            : action->text();
        auto *button = new QPushButton(action->icon(), text, row);
        button->setToolTip(action->toolTip());
        button->setAccessibleName(action->toolTip().isEmpty() ? action->text() : action->toolTip());
        QObject::connect(button, &QPushButton::clicked, q, [this, action] { runAction(action); });
        // The buttons fill row by row: the third action, i = 2, lands in row 1, column 0.
        layout->addWidget(button, i / columns, i % columns);
    }
    if (actions.isEmpty()) {
        delete row;
        return nullptr;
    }
    return row;
}

void PersonDetailsViewPrivate::runAction(QAction *action)
{
    // The property is read as soon as trigger() returns, so a failure that a plug-in learns of
    // later is not shown.
    action->trigger();
    // Action plug-ins that can tell leave a "failure" text on the action they ran: a
    // missing mail client or dialer is said in the window instead of nowhere.
    const QString failure = action->property("failure").toString();
    if (!failure.isEmpty())
        showMessage(failure);
}

void PersonDetailsViewPrivate::showMessage(const QString &text)
{
    messageLabel->setText(text);
    // An empty text hides the label, which then takes no room in the layout.
    messageLabel->setVisible(!text.isEmpty());
}

QWidget *PersonDetailsViewPrivate::contactsBox(const PersonData &person, QWidget *parent)
{
    // cardsOf() leaves out contacts that no source knows, so the box may list fewer contacts than
    // the person has, or be missing altogether.
    const QList<PersonCard> cards = cardsOf(person.contactUris());
    if (cards.isEmpty())
        return nullptr;
    auto *box = new QGroupBox(amicorText("@title:group", "Contacts").toString(), parent);
    auto *layout = new QVBoxLayout(box);
    // Counts the cards found, not the person's contact URIs: the two buttons for splitting appear
    // only when at least two contacts are listed.
    const bool merged = cards.size() > 1;
    for (const PersonCard &card : cards) {
        auto *row = new QHBoxLayout;
        const QString name = card.card.formattedName();
        const QString source = PersonSummary::sourceOf(card.contactUri);
        auto *label = new QLabel(name.isEmpty() ? source : name + u'\n' + source, box);
        label->setTextFormat(Qt::PlainText);
        // Empty for a contact that is not a local file, which leaves the label without a tooltip.
        label->setToolTip(QUrl(card.contactUri).toLocalFile());
        row->addWidget(label, 1);
        // Copied because the click handlers run long after this loop and its cards are gone. The
        // button helper itself may capture by reference, as it is called only within the same
        // pass.
        const QString uri = card.contactUri;
        // The texts come marked for lupdate: it can't see through the lambda.
        const auto button = [&](const char *text, const char *accessible, auto handler) {
            auto *push = new QPushButton(amicorText("@action:button", text).toString(), box);
            push->setAccessibleName(amicorText("@info:accessible", accessible).subs(source).toString());
            QObject::connect(push, &QPushButton::clicked, q, handler);
            row->addWidget(push);
        };
        // Editing takes both a contact that its source lets be changed and a card to change.
        if (card.editable && !card.card.isNull()) {
            button(QT_TRANSLATE_NOOP("@action:button", "Edit…"), QT_TRANSLATE_NOOP("@info:accessible", "Edit the contact %1"), [this, uri] {
                auto *editor = new ContactEditorDialog(q);
                editor->setAttribute(Qt::WA_DeleteOnClose);
                // A refused contact means the editor is never shown, so it is deleted by hand:
                // WA_DeleteOnClose acts only when a window closes.
                if (!editor->setContact(uri)) {
                    delete editor;
                    showMessage(amicorText("", "This contact cannot be edited.").toString());
                    return;
                }
                editor->show();
            });
        }
        if (merged) {
            button(QT_TRANSLATE_NOOP("@action:button", "Separate"),
                   QT_TRANSLATE_NOOP("@info:accessible", "Take the contact %1 out of this person"), [this, uri] {
                // On success nothing is redrawn here; that happens when the store's
                // contactRemovedFromPerson signal reaches contactLeft().
                if (!PersonManager::instance()->unmergeContact(uri))
                    showMessage(amicorText("", "The contact could not be separated: %1")
                                    .subs(PersonManager::instance()->errorString())
                                    .toString());
            });
            button(QT_TRANSLATE_NOOP("@action:button", "Not the same person"),
                   QT_TRANSLATE_NOOP("@info:accessible", "Mark the contact %1 as somebody else"), [this, uri] {
                // Read at the click, not when the button was made. With A, B and C shown, the
                // button of B marks B apart from A and C. If the marking fails, the contact is not
                // separated either.
                QStringList others = shownContacts;
                others.removeAll(uri);
                // Marked first: once apart, the duplicate rules never propose the two again.
                if (!ApartStore::instance()->markApart(uri, others) || !PersonManager::instance()->unmergeContact(uri))
                    showMessage(amicorText("", "The contact could not be marked as somebody else.").toString());
            });
        }
        layout->addLayout(row);
    }
    return box;
}

void PersonDetailsViewPrivate::follow(const QString &personUri)
{
    auto *person = new PersonData(personUri, q);
    // When the URI gives no valid person, the view keeps showing what it has.
    if (!person->isValid()) {
        delete person;
        return;
    }
    // Remembered before followedPerson is overwritten, and deleted only after reload() has moved
    // the view to the new person. It is null the first time, which delete accepts.
    PersonData *previous = followedPerson;
    // setPerson() would forget the person it was given; keep that one, follow the new.
    if (currentPerson)
        QObject::disconnect(currentPerson, &PersonData::dataChanged, q, nullptr);
    currentPerson = person;
    followedPerson = person;
    // The view is the receiver here, as in setPerson(), which is how the disconnect calls in both
    // methods find either connection.
    QObject::connect(person, &PersonData::dataChanged, q, [this] { q->reload(); });
    q->reload();
    delete previous;
}

void PersonDetailsViewPrivate::contactJoined(const QString &contactUri, const QString &personUri)
{
    // Covers both directions of a merge: a contact on screen went to another person, or another
    // contact came to the person on screen. If contact A is shown alone and joins a person, the
    // first test holds and the view moves to that person.
    if (shownContacts.contains(contactUri) || personUri == shownUri)
        follow(personUri);
}

void PersonDetailsViewPrivate::contactLeft(const QString &contactUri)
{
    if (!shownContacts.contains(contactUri))
        return;
    // The person keeps its other contacts, or is gone: then the view stays with what is left.
    if (isPersonUri(shownUri) && !PersonManager::instance()->contactsForPersonUri(shownUri).isEmpty()) {
        follow(shownUri);
        return;
    }
    // With A and B shown and the person dissolved as A leaves, the view moves on to B. If A was
    // the only contact, it shows A by itself.
    QStringList left = shownContacts;
    left.removeAll(contactUri);
    follow(left.isEmpty() ? contactUri : left.constFirst());
}

PersonDetailsView::PersonDetailsView(QWidget *parent)
    : QWidget(parent)
    , d_ptr(new PersonDetailsViewPrivate(this))
{
    Q_D(PersonDetailsView);
    auto *layout = new QVBoxLayout(this);
    d->fieldsWidget = new QWidget(this);

    auto *presentationWidget = new QWidget;
    d->presentation.setupUi(presentationWidget);

    d->messageLabel = new QLabel(this);
    d->messageLabel->setObjectName(QStringLiteral("messageLabel"));
    d->messageLabel->setWordWrap(true);
    d->messageLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    d->messageLabel->setMargin(6);
    d->messageLabel->hide();

    // The layout gives the header its parent. The order matters: reload() puts the rows back at
    // the index of fieldsWidget, and its fallback index 1 is this place below the header.
    layout->addWidget(presentationWidget);
    layout->addWidget(d->fieldsWidget);
    layout->addWidget(d->messageLabel);
    // Keeps the rows at the top however tall the view gets.
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));

    d->createFactories();

    // A merge or a split changes who the shown person is: the view follows it.
    PersonManager *store = PersonManager::instance();
    // With the view as context object, the connection ends with it, so the lambda does not outlive
    // the private object for long.
    connect(store, &PersonManager::contactAddedToPerson, this,
            [d](const QString &contact, const QString &person) { d->contactJoined(contact, person); });
    connect(store, &PersonManager::contactRemovedFromPerson, this, [d](const QString &contact) { d->contactLeft(contact); });
}

PersonDetailsView::~PersonDetailsView() = default;

void PersonDetailsView::setPerson(PersonData *person)
{
    Q_D(PersonDetailsView);
    if (d->currentPerson)
        disconnect(d->currentPerson, nullptr, this, nullptr);
    // The view's own person is not needed once the caller names one. The QPointer turns null by
    // itself, and so does currentPerson if it pointed to the same object.
    delete d->followedPerson;
    d->currentPerson = person;
    if (person)
        connect(person, &PersonData::dataChanged, this, &PersonDetailsView::reload);
    // A message about the previous person's actions must not stay; reload() would leave it
    // standing.
    d->showMessage(QString());
    reload();
}

void PersonDetailsView::reload()
{
    Q_D(PersonDetailsView);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    // Remembered so that the new rows take the old place between header and message. takeAt()
    // hands over only the layout item, which is deleted here; the widget is dealt with below.
    int position = layout->indexOf(d->fieldsWidget);
    if (position < 0)
        position = 1;
    else
        delete layout->takeAt(position);
    // Deleted later: reload() may run from a signal that one of the old rows caused.
    d->fieldsWidget->hide();
    d->fieldsWidget->deleteLater();

    d->fieldsWidget = new QWidget(this);
    layout->insertWidget(position, d->fieldsWidget);
    auto *rows = new QVBoxLayout(d->fieldsWidget);
    rows->setContentsMargins(0, 0, 0, 0);

    const PersonData *person = d->currentPerson;
    d->showPresentation(person);
    // Emits windowTitleChanged, through which an enclosing dialog learns of the new name.
    setWindowTitle(person ? person->name() : QString());
    // Set before the early return, so that with no person both are emptied and later merge or
    // split signals find no contact to match.
    d->shownUri = person ? person->personUri() : QString();
    d->shownContacts = person ? person->contactUris() : QStringList();
    if (!person)
        return;

    if (QWidget *actions = d->actionsRow(*person, d->fieldsWidget))
        rows->addWidget(actions);
    auto *form = new QFormLayout;
    form->setSpacing(4);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    rows->addLayout(form);

    // A person of its own for the factories, which may only read it during the call.
    const PersonData fields(person->personUri());
    for (const AbstractFieldWidgetFactory *factory : std::as_const(d->fieldFactories)) {
        // Made with the view as parent, but addRow() moves widget and caption under fieldsWidget,
        // so the next reload() removes them with it. A factory returning null gets no row.
        QWidget *widget = factory->createFieldWidget(fields, this);
        if (!widget)
            continue;
        QFont font = widget->font();
        font.setWeight(QFont::Bold);
        widget->setFont(font);
        auto *caption = new QLabel(amicorText("field caption", "%1:").subs(factory->fieldLabel()).toString(), this);
        caption->setBuddy(widget);
        // The caption's colon is for the eye only; a screen reader gets the bare label.
        widget->setAccessibleName(factory->fieldLabel());
        form->addRow(caption, widget);
    }
    if (QWidget *contacts = d->contactsBox(*person, d->fieldsWidget))
        rows->addWidget(contacts);
}
} // namespace Amicor
