// SPDX-License-Identifier: LGPL-2.1-or-later
#include "persondetailsview.h"

#include "abstractfieldwidgetfactory.h"
#include "amicorwidgets_debug_p.h"
#include "corefieldsplugin_p.h"
#include "emailfieldsplugin_p.h"
#include "persondata.h"
#include "persondetailspresentation_p.h"

#include <vxpluginfactory.h>
#include <vxpluginmetadata.h>

#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace Amicor
{
class PersonDetailsViewPrivate
{
public:
    ~PersonDetailsViewPrivate() { qDeleteAll(fieldFactories); }

    void createFactories();
    void showPresentation(const PersonData *person);

    // Guarded: the view does not own the person, which may go first.
    QPointer<PersonData> currentPerson;
    PersonDetailsPresentation presentation;
    QWidget *fieldsWidget = nullptr;
    QList<AbstractFieldWidgetFactory *> fieldFactories;
};

void PersonDetailsViewPrivate::createFactories()
{
    fieldFactories = {
        new CoreFieldsPlugin(QStringLiteral("name")),
        new CoreFieldsPlugin(QStringLiteral("all-email")),
        new EmailFieldsPlugin,
    };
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
    presentation.avatarPixmapLabel->setPixmap(
        person->photo().scaled(avatarSize, Qt::KeepAspectRatio, Qt::FastTransformation));
    presentation.presencePixmapLabel->setPixmap(
        QIcon::fromTheme(person->presenceIconName()).pixmap(QSize(32, 32), QIcon::Normal, QIcon::Off));
    presentation.nameLabel->setText(person->name());
}

PersonDetailsView::PersonDetailsView(QWidget *parent)
    : QWidget(parent)
    , d_ptr(new PersonDetailsViewPrivate)
{
    Q_D(PersonDetailsView);
    auto *layout = new QVBoxLayout(this);
    d->fieldsWidget = new QWidget(this);

    auto *presentationWidget = new QWidget;
    d->presentation.setupUi(presentationWidget);

    layout->addWidget(presentationWidget);
    layout->addWidget(d->fieldsWidget);
    // Keeps the rows at the top however tall the view gets.
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Fixed, QSizePolicy::Expanding));

    d->createFactories();
}

PersonDetailsView::~PersonDetailsView() = default;

void PersonDetailsView::setPerson(PersonData *person)
{
    Q_D(PersonDetailsView);
    if (d->currentPerson)
        disconnect(d->currentPerson, SIGNAL(dataChanged()), this, SLOT(reload()));
    d->currentPerson = person;
    if (person)
        connect(person, SIGNAL(dataChanged()), this, SLOT(reload()));
    reload();
}

void PersonDetailsView::reload()
{
    Q_D(PersonDetailsView);
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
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
    auto *form = new QFormLayout(d->fieldsWidget);
    form->setSpacing(4);

    const PersonData *person = d->currentPerson;
    d->showPresentation(person);
    if (!person)
        return;

    // A person of its own for the factories, which may only read it during the call.
    const PersonData fields(person->personUri());
    for (const AbstractFieldWidgetFactory *factory : std::as_const(d->fieldFactories)) {
        QWidget *widget = factory->createFieldWidget(fields, this);
        if (!widget)
            continue;
        QFont font = widget->font();
        font.setWeight(QFont::Bold);
        widget->setFont(font);
        form->addRow(new QLabel(factory->fieldLabel() + u':', this), widget);
    }
}
} // namespace Amicor
