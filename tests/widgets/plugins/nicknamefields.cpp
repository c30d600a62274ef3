// SPDX-License-Identifier: LGPL-2.1-or-later
// A field-widget plug-in that shows the "nickname" property.
#include <abstractfieldwidgetfactory.h>
#include <persondata.h>
#include <vxpluginfactory.h>

#include <QtWidgets/QLabel>

// Adds a "Nickname" field for a person: the plug-in factory registers the class, fieldLabel()
// names the field and createFieldWidget() turns the custom property into a label.
class NicknameFields : public Amicor::AbstractFieldWidgetFactory
{
public:
    explicit NicknameFields(QObject *parent)
        : AbstractFieldWidgetFactory(parent)
    {
    }
    QString fieldLabel() const override { return QStringLiteral("Nickname"); }
    QWidget *createFieldWidget(const Amicor::PersonData &person, QWidget *parent) const override
    {
        const QString nickname = person.contactCustomProperty(QStringLiteral("nickname")).toString();
        // People without a nickname get no widget, so callers must expect null; otherwise parent
        // owns the label.
        return nickname.isEmpty() ? nullptr : new QLabel(nickname, parent);
    }
};

VX_DECLARE_PLUGIN(NicknameFields_factory, "fieldplugin.json",
                            registerPlugin<NicknameFields, Amicor::AbstractFieldWidgetFactory>();)

#include "nicknamefields.moc"
