// SPDX-License-Identifier: LGPL-2.1-or-later
#include "contacteditordialog.h"

#include "amicortext_p.h"
#include "amicorwidgets_debug_p.h"
#include "contactvaluesedit_p.h"
#include "personavatar.h"

#include <abstracteditablecontact.h>
#include <basepersonsdatasource.h>
#include <contactcard.h>
#include <contactmonitor.h>
#include <personpluginmanager.h>

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QMimeDatabase>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
namespace
{
// Fills a form from a contact card and turns the form back into a card that differs from the
// loaded one only where the fields do. setContact() finds the contact by its URI, keeps its card
// as the baseline and fills the fields; without it the baseline is a default card and saving adds
// a contact. accept() calls save(), which has card() lay the fields over a copy of the baseline
// and passes the vCard text on to be stored. The photo is held apart from the fields, as chosen
// bytes plus a removed mark, and showPhoto() and card() both read that pair.
constexpr int photoSize = 64;

} // namespace

// The dialog's state and its widgets. The widget pointers don't own anything: the layouts make the
// widgets children of the dialog, which deletes them.
class ContactEditorDialogPrivate
{
public:
    QPlainTextEdit *listEdit(const char *accessibleName) const;
    void show(const ContactCard &card);
    void showPhoto();

    // The baseline: card() copies it and compares the fields with it, so it must change together
    // with the fields, as in setContact().
    ContactCard original;
    // Empty means a new contact; save() chooses by it between adding and writing back.
    QString contactUri;
    QSharedPointer<ContactMonitor> monitor; // of the contact edited
    // Written by save() alone; accept() copies it to the error label. The message for an
    // unreadable photo goes straight to the label and leaves this untouched.
    QString errorString;
    QByteArray photoData; // chosen by the user; empty: as the card has it
    // The MIME type of photoData; it has a meaning only while photoData is not empty.
    QString photoType;
    // Tells "no photo wanted" from "photo unchanged", as photoData is empty in both cases.
    bool photoRemoved = false;

    QLineEdit *name = nullptr;
    ContactValuesEdit *emails = nullptr;
    ContactValuesEdit *phones = nullptr;
    QLineEdit *street = nullptr;
    QLineEdit *postalCode = nullptr;
    QLineEdit *locality = nullptr;
    QLineEdit *region = nullptr;
    QLineEdit *country = nullptr;
    QLineEdit *organization = nullptr;
    QLineEdit *title = nullptr;
    QPlainTextEdit *note = nullptr;
    QLabel *photo = nullptr;
    QLabel *error = nullptr;
};

QPlainTextEdit *ContactEditorDialogPrivate::listEdit(const char *accessibleName) const
{
    auto *edit = new QPlainTextEdit;
    // Otherwise Tab would insert a tab character instead of moving on to the next field.
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(amicorText("@info:accessible", accessibleName).toString());
    // Room for about three lines: a line spacing of 17 gives 17 × 3 + 12 = 63 pixels.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
    return edit;
}

void ContactEditorDialogPrivate::show(const ContactCard &card)
{
    name->setText(card.formattedName());
    emails->setValues(card.emails());
    phones->setValues(card.phoneNumbers());
    const QList<ContactCardAddress> addresses = card.addresses();
    // For an empty list value(0) gives a default address, so the fields are cleared rather than
    // left with the previous card's text. Only the first address is shown; card() carries the
    // others over.
    const ContactCardAddress address = addresses.value(0);
    street->setText(address.street);
    postalCode->setText(address.postalCode);
    locality->setText(address.locality);
    region->setText(address.region);
    country->setText(address.country);
    organization->setText(card.organization());
    title->setText(card.title());
    note->setPlainText(card.note());
    // Needed although a changed name redraws the photo too: setText() emits textChanged only when
    // the text differs, and two cards may share a name.
    showPhoto();
}

void ContactEditorDialogPrivate::showPhoto()
{
    // Chosen bytes come first, then the card's own photo unless it was removed; otherwise the
    // image stays null and picture() has only the name to go by. After choosing a file and then
    // removing it, photoData is empty and photoRemoved true, so the card's old photo doesn't come
    // back.
    QImage image;
    if (!photoData.isEmpty())
        image = QImage::fromData(photoData);
    else if (!photoRemoved)
        image = original.photo();
    photo->setPixmap(PersonAvatar::picture(image, name->text(), QSize(photoSize, photoSize), photo->devicePixelRatioF()));
}

ContactEditorDialog::ContactEditorDialog(QWidget *parent)
    : QDialog(parent)
    , d_ptr(new ContactEditorDialogPrivate)
{
    Q_D(ContactEditorDialog);
    setWindowTitle(amicorText("@title:window", "New Contact").toString());
    const auto line = [](const char *accessibleName) {
        auto *edit = new QLineEdit;
        edit->setAccessibleName(amicorText("@info:accessible", accessibleName).toString());
        return edit;
    };
    // line() gets its text in a variable, which lupdate can't read, so QT_TRANSLATE_NOOP marks the
    // literal here and amicorText() looks up the translation inside line().
    d->name = line(QT_TRANSLATE_NOOP("@info:accessible", "Name"));
    d->emails = new ContactValuesEdit(ContactValuesEdit::Emails, amicorText("@info:accessible", "E-mail addresses").toString());
    d->phones = new ContactValuesEdit(ContactValuesEdit::PhoneNumbers, amicorText("@info:accessible", "Phone numbers").toString());
    d->street = line(QT_TRANSLATE_NOOP("@info:accessible", "Street"));
    d->postalCode = line(QT_TRANSLATE_NOOP("@info:accessible", "Postal code"));
    d->locality = line(QT_TRANSLATE_NOOP("@info:accessible", "City"));
    d->region = line(QT_TRANSLATE_NOOP("@info:accessible", "Region"));
    d->country = line(QT_TRANSLATE_NOOP("@info:accessible", "Country"));
    d->organization = line(QT_TRANSLATE_NOOP("@info:accessible", "Organization"));
    d->title = line(QT_TRANSLATE_NOOP("@info:accessible", "Title"));
    d->note = d->listEdit(QT_TRANSLATE_NOOP("@info:accessible", "Note"));
    d->photo = new QLabel;
    d->photo->setFixedSize(photoSize, photoSize);
    d->photo->setAccessibleName(amicorText("@info:accessible", "Photo").toString());

    auto *choosePhoto = new QPushButton(amicorText("@action:button", "Choose Photo…").toString());
    auto *removePhoto = new QPushButton(amicorText("@action:button", "Remove Photo").toString());
    connect(choosePhoto, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, amicorText("@title:window", "Choose a Photo").toString(), QString(),
                                                          amicorText("file dialog filter", "Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)").toString());
        // An empty path means that the file dialog was cancelled, which is no error.
        if (!path.isEmpty() && !setPhotoFile(path)) {
            Q_D(ContactEditorDialog);
            d->error->setText(amicorText("", "%1 is no image that can be read.").subs(path).toString());
            d->error->show();
        }
    });
    connect(removePhoto, &QPushButton::clicked, this, [this] {
        Q_D(ContactEditorDialog);
        // Both steps are needed: clearing drops a photo chosen in this dialog, the mark hides the
        // card's own. The contact itself changes only on saving.
        d->photoData.clear();
        d->photoRemoved = true;
        d->showPhoto();
    });
    connect(d->name, &QLineEdit::textChanged, this, [this] {
        Q_D(ContactEditorDialog);
        d->showPhoto(); // the placeholder's initials
    });
    auto *photoButtons = new QVBoxLayout;
    photoButtons->addWidget(choosePhoto);
    photoButtons->addWidget(removePhoto);
    photoButtons->addStretch();
    auto *photoRow = new QHBoxLayout;
    photoRow->addWidget(d->photo, 0, Qt::AlignTop);
    photoRow->addLayout(photoButtons);
    photoRow->addStretch();

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->addRow(amicorText("@label:textbox", "Photo:").toString(), photoRow);
    form->addRow(amicorText("@label:textbox", "Name:").toString(), d->name);
    form->addRow(amicorText("@label:textbox", "E-mail addresses:").toString(), d->emails);
    form->addRow(amicorText("@label:textbox", "Phone numbers:").toString(), d->phones);
    form->addRow(amicorText("@label:textbox", "Street:").toString(), d->street);
    // Postal code and city share one row and one caption, so placeholders tell them apart.
    auto *place = new QHBoxLayout;
    place->addWidget(d->postalCode, 2);
    place->addWidget(d->locality, 3);
    d->postalCode->setPlaceholderText(amicorText("@info:placeholder", "Postal code").toString());
    d->locality->setPlaceholderText(amicorText("@info:placeholder", "City").toString());
    form->addRow(amicorText("@label:textbox", "Postal code, city:").toString(), place);
    form->addRow(amicorText("@label:textbox", "Region:").toString(), d->region);
    form->addRow(amicorText("@label:textbox", "Country:").toString(), d->country);
    form->addRow(amicorText("@label:textbox", "Organization:").toString(), d->organization);
    form->addRow(amicorText("@label:textbox", "Title:").toString(), d->title);
    form->addRow(amicorText("@label:textbox", "Note:").toString(), d->note);

    d->error = new QLabel;
    d->error->setObjectName(QStringLiteral("errorLabel"));
    d->error->setWordWrap(true);
    QFont bold = d->error->font();
    bold.setBold(true);
    d->error->setFont(bold);
    d->error->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    // Save goes to the override, which closes the dialog only after a successful save(); Cancel
    // closes it without writing.
    connect(buttons, &QDialogButtonBox::accepted, this, &ContactEditorDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    // The fields were created without a parent; adding the form to the dialog's own layout makes
    // them its children.
    layout->addLayout(form);
    layout->addWidget(d->error);
    layout->addWidget(buttons);
    setMinimumWidth(440);
    // In an untouched new contact no textChanged arrives, so the placeholder is drawn here once.
    d->showPhoto();
}

// Defined here, where ContactEditorDialogPrivate is complete, because QScopedPointer needs the
// full type to delete it.
ContactEditorDialog::~ContactEditorDialog() = default;

bool ContactEditorDialog::setContact(const QString &contactUri)
{
    Q_D(ContactEditorDialog);
    BasePersonsDataSource *source = PersonPluginManager::dataSource(QUrl(contactUri).scheme());
    const QSharedPointer<ContactMonitor> monitor = source ? source->contactMonitor(contactUri) : nullptr;
    const AbstractContact::Ptr contact = monitor ? monitor->contact() : AbstractContact::Ptr();
    // The cast turns away a contact that can't be written now, before the user makes changes that
    // save() could not store.
    if (!contact || !dynamic_cast<AbstractEditableContact *>(contact.data())) {
        qCWarning(lcPeopleWidgets) << "cannot edit the contact" << contactUri;
        return false;
    }
    const ContactCard card = ContactCard::fromContact(contact);
    if (card.isNull()) {
        qCWarning(lcPeopleWidgets) << "the contact has no card to edit" << contactUri;
        return false;
    }
    // All checks lie above, so a refused contact changes nothing. The baseline and the photo state
    // must be set before show(), since setting the name there can trigger showPhoto(), which reads
    // them.
    d->contactUri = contactUri;
    d->monitor = monitor;
    d->original = card;
    d->photoData.clear();
    d->photoRemoved = false;
    setWindowTitle(amicorText("@title:window", "Edit %1").subs(card.formattedName()).toString());
    d->show(card);
    return true;
}

QString ContactEditorDialog::contactUri() const
{
    Q_D(const ContactEditorDialog);
    return d->contactUri;
}

bool ContactEditorDialog::setPhotoFile(const QString &path)
{
    Q_D(ContactEditorDialog);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    const QImage image = QImage::fromData(data);
    // Up to here only locals are touched, so a file that is no image leaves the current photo in
    // place.
    if (image.isNull())
        return false;
    // The type comes from the bytes, not the file name: a PNG named "x.jpg" is stored as
    // image/png.
    const QString type = QMimeDatabase().mimeTypeForData(data).name();
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/png")) {
        d->photoData = data;
        d->photoType = type;
    } else {
        // A card holds JPEG or PNG: anything else is converted.
        QBuffer buffer(&d->photoData);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        d->photoType = QStringLiteral("image/png");
    }
    d->photoRemoved = false;
    d->showPhoto();
    return true;
}

ContactCard ContactEditorDialog::card() const
{
    Q_D(const ContactEditorDialog);
    // Starting from the loaded card carries over what the form doesn't show.
    ContactCard card = d->original;
    // Only what differs is set: a field set to its own value would still be written anew.
    const auto update = [](const QString &now, const QString &before, auto setter) {
        if (now != before)
            setter(now);
    };
    const QString name = d->name->text().trimmed();
    if (name != card.formattedName()) {
        card.setFormattedName(name);
        // The structured name follows the one the user wrote: given names, then the family name.
        const qsizetype lastBlank = name.lastIndexOf(QLatin1Char(' '));
        // "Ann Mary Lee" has its last blank at 8, giving "Ann Mary" and "Lee"; a single word has
        // none (-1) and becomes the family name alone. This runs only for a changed name, so an
        // untouched contact keeps its structured name even where this split would differ.
        card.setGivenName(lastBlank < 0 ? QString() : name.left(lastBlank));
        card.setFamilyName(lastBlank < 0 ? name : name.mid(lastBlank + 1));
    }
    // Rows whose type controls weren't used return their original types, so an untouched list can
    // compare equal and is then not set.
    const QList<ContactCardValue> emails = d->emails->values();
    if (emails != card.emails())
        card.setEmails(emails);
    const QList<ContactCardValue> phones = d->phones->values();
    if (phones != card.phoneNumbers())
        card.setPhoneNumbers(phones);

    QList<ContactCardAddress> addresses = card.addresses();
    // A copy of the whole address, so parts without a field here, such as the post office box, are
    // kept when the five below are overwritten.
    ContactCardAddress address = addresses.value(0);
    const ContactCardAddress before = address;
    address.street = d->street->text().trimmed();
    address.postalCode = d->postalCode->text().trimmed();
    address.locality = d->locality->text().trimmed();
    address.region = d->region->text().trimmed();
    address.country = d->country->text().trimmed();
    // A first address is appended, an existing one replaced in place, and one left empty is taken
    // out, so no blank address is written. Later addresses keep their order.
    if (address != before) {
        if (addresses.isEmpty())
            addresses.append(address);
        else
            addresses[0] = address;
        if (address.isEmpty())
            addresses.removeFirst();
        card.setAddresses(addresses);
    }
    update(d->organization->text().trimmed(), card.organization(), [&card](const QString &v) { card.setOrganization(v); });
    update(d->title->text().trimmed(), card.title(), [&card](const QString &v) { card.setTitle(v); });
    update(d->note->toPlainText().trimmed(), card.note(), [&card](const QString &v) { card.setNote(v); });
    // The same precedence as in showPhoto(), so the card gets the picture on screen. With neither
    // set, the baseline's photo is not touched.
    if (!d->photoData.isEmpty())
        card.setPhoto(d->photoData, d->photoType);
    else if (d->photoRemoved)
        card.clearPhoto();
    return card;
}

bool ContactEditorDialog::save()
{
    Q_D(ContactEditorDialog);
    d->errorString.clear();
    const ContactCard edited = card();
    // An organization, address or note alone is not enough. The rule holds for edited contacts too
    // and is checked before anything is written.
    if (edited.formattedName().isEmpty() && edited.emails().isEmpty() && edited.phoneNumbers().isEmpty()) {
        d->errorString = amicorText("", "Give the contact a name, an e-mail address or a number.").toString();
        return false;
    }
    bool saved = false;
    // An unmodified card counts as saved without a write. That relies on card() setting only what
    // differs: if it set every field, opening and saving a contact would rewrite it.
    if (d->contactUri.isEmpty()) {
        saved = PersonPluginManager::addContact({{AbstractContact::VCardProperty, edited.toVCard()}});
    } else if (!edited.isModified()) {
        saved = true; // nothing to write
    } else {
        // Asked of the monitor again at this point, not kept from setContact(). A null contact
        // makes the cast null as well, and saved stays false.
        const AbstractContact::Ptr contact = d->monitor ? d->monitor->contact() : AbstractContact::Ptr();
        auto *editable = dynamic_cast<AbstractEditableContact *>(contact.data());
        saved = editable && editable->setPropertyValue(AbstractContact::VCardProperty, edited.toVCard());
    }
    if (!saved)
        d->errorString = amicorText("", "The contact could not be saved: its source refused the change.").toString();
    return saved;
}

QString ContactEditorDialog::errorString() const
{
    Q_D(const ContactEditorDialog);
    return d->errorString;
}

void ContactEditorDialog::accept()
{
    Q_D(ContactEditorDialog);
    // The base accept() closes the dialog, so it may run only after a successful save; otherwise
    // the user's input would be lost with the error.
    if (save()) {
        QDialog::accept();
        return;
    }
    d->error->setText(d->errorString);
    d->error->show();
}
} // namespace Amicor
