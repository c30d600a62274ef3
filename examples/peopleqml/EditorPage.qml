// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import org.vantor.people 1.0

// Creates a contact or edits one: name, e-mail addresses, phone numbers, address,
// organisation, note and photo. Whatever else the card holds is kept as it is.
Page {
    id: page

    property alias contactUri: editor.contactUri
    readonly property alias editor: editor

    signal done()
    signal failed(string message)

    title: editor.contactUri.length > 0 ? qsTr("Edit contact") : qsTr("New contact")

    function save() {
        editor.emails = page.texts(emailList);
        editor.emailTypes = page.types(emailList);
        editor.phoneNumbers = page.texts(phoneList);
        editor.phoneNumberTypes = page.types(phoneList);
        if (editor.save())
            page.done();
        else
            page.failed(editor.errorString);
    }
    function texts(list: ListModel): var {
        const values = [];
        for (let i = 0; i < list.count; ++i)
            values.push(list.get(i).text);
        return values;
    }
    // A row holds its types as one string: a list model keeps no lists of strings.
    function types(list: ListModel): var {
        const values = [];
        for (let i = 0; i < list.count; ++i) {
            const joined = list.get(i).types;
            values.push(joined.length > 0 ? joined.split(",") : []);
        }
        return values;
    }
    function fill(list: ListModel, values: var, types: var) {
        list.clear();
        for (let i = 0; i < values.length; ++i)
            list.append({ "text": values[i], "types": (types[i] || []).join(",") });
        if (list.count === 0)
            list.append({ "text": "", "types": "" });
    }

    ContactEditor {
        id: editor
        objectName: "contactEditor"
        onContactUriChanged: {
            page.fill(emailList, emails, emailTypes);
            page.fill(phoneList, phoneNumbers, phoneNumberTypes);
        }
    }
    ListModel { id: emailList }
    ListModel { id: phoneList }
    Component.onCompleted: {
        fill(emailList, editor.emails, editor.emailTypes);
        fill(phoneList, editor.phoneNumbers, editor.phoneNumberTypes);
        nameField.forceActiveFocus();
    }

    Keys.onEscapePressed: page.done()

    FileDialog {
        id: photoDialog
        objectName: "photoDialog"
        title: qsTr("Choose a photo")
        nameFilters: [qsTr("Images (*.jpg *.jpeg *.png)")]
        onAccepted: editor.photoFile = selectedFile
    }

    header: ToolBar {
        topPadding: 4
        bottomPadding: 4
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            Label {
                Layout.fillWidth: true
                text: page.title
                font.bold: true
                elide: Text.ElideRight
            }
            Button {
                objectName: "cancelButton"
                text: qsTr("Cancel")
                leftPadding: 12
                rightPadding: 12
                Accessible.name: text
                onClicked: page.done()
            }
            Button {
                objectName: "saveButton"
                text: qsTr("Save")
                highlighted: true
                leftPadding: 12
                rightPadding: 12
                enabled: editor.editable
                Accessible.name: text
                onClicked: page.save()
            }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth

        GridLayout {
            width: scroller.availableWidth - 32
            x: 16
            y: 16
            columns: 2
            columnSpacing: 12
            rowSpacing: 8

            component FieldName: Label {
                Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                opacity: 0.8
            }
            component Field: TextField {
                Layout.fillWidth: true
                selectByMouse: true
            }

            FieldName { text: qsTr("Name") }
            Field {
                id: nameField
                objectName: "nameField"
                text: editor.formattedName
                placeholderText: qsTr("As it is shown")
                Accessible.name: qsTr("Name")
                onTextEdited: editor.formattedName = text
            }
            FieldName { text: qsTr("Given name") }
            Field {
                text: editor.givenName
                Accessible.name: qsTr("Given name")
                onTextEdited: editor.givenName = text
            }
            FieldName { text: qsTr("Family name") }
            Field {
                text: editor.familyName
                Accessible.name: qsTr("Family name")
                onTextEdited: editor.familyName = text
            }

            component ValueList: ColumnLayout {
                id: values
                required property ListModel list
                required property string accessibleName
                required property string addText
                // The kinds offered, as card types ("" is other), with their texts.
                required property var kinds
                property string fieldName
                Layout.fillWidth: true
                Repeater {
                    model: values.list
                    RowLayout {
                        id: entry
                        required property int index
                        required property string text
                        required property string types
                        readonly property var typeList: types.length > 0 ? types.split(",") : []
                        // Found in the kinds themselves: indexOfValue() is not bound to the model.
                        readonly property int kindIndex: {
                            const kind = editor.kindOf(typeList);
                            const index = values.kinds.findIndex(offered => offered.value === kind);
                            return index >= 0 ? index : values.kinds.length - 1;
                        }
                        function setKind(kind: string, preferred: bool) {
                            values.list.setProperty(index, "types", Array.from(editor.typesWithKind(typeList, kind, preferred)).join(","));
                        }
                        Layout.fillWidth: true
                        TextField {
                            objectName: values.fieldName
                            Layout.fillWidth: true
                            text: entry.text
                            selectByMouse: true
                            Accessible.name: values.accessibleName
                            onTextEdited: values.list.setProperty(entry.index, "text", text)
                        }
                        ComboBox {
                            objectName: values.fieldName + "Kind"
                            model: values.kinds
                            textRole: "text"
                            valueRole: "value"
                            currentIndex: entry.kindIndex
                            Accessible.name: qsTr("Type of %1").arg(entry.text)
                            onActivated: entry.setKind(currentValue, preferredBox.checked)
                        }
                        CheckBox {
                            id: preferredBox
                            objectName: values.fieldName + "Preferred"
                            text: qsTr("Preferred")
                            checked: entry.typeList.indexOf("pref") >= 0
                            Accessible.name: qsTr("%1 is preferred").arg(entry.text)
                            onToggled: entry.setKind(editor.kindOf(entry.typeList), checked)
                        }
                        Button {
                            text: qsTr("Remove")
                            leftPadding: 12
                            rightPadding: 12
                            Accessible.name: qsTr("Remove %1").arg(entry.text)
                            onClicked: values.list.remove(entry.index)
                        }
                    }
                }
                Button {
                    text: values.addText
                    flat: true
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.name: text
                    onClicked: values.list.append({ "text": "", "types": "" })
                }
            }

            FieldName { text: qsTr("E-mail"); Layout.alignment: Qt.AlignTop | Qt.AlignRight; topPadding: 10 }
            ValueList {
                list: emailList; fieldName: "emailField"; accessibleName: qsTr("E-mail address"); addText: qsTr("Add an e-mail address")
                kinds: [{ value: "home", text: qsTr("Home") }, { value: "work", text: qsTr("Work") }, { value: "", text: qsTr("Other") }]
            }
            FieldName { text: qsTr("Phone"); Layout.alignment: Qt.AlignTop | Qt.AlignRight; topPadding: 10 }
            ValueList {
                list: phoneList; fieldName: "phoneField"; accessibleName: qsTr("Phone number"); addText: qsTr("Add a phone number")
                kinds: [{ value: "cell", text: qsTr("Mobile") }, { value: "home", text: qsTr("Home") },
                        { value: "work", text: qsTr("Work") }, { value: "", text: qsTr("Other") }]
            }

            FieldName { text: qsTr("Street") }
            Field { text: editor.street; Accessible.name: qsTr("Street"); onTextEdited: editor.street = text }
            FieldName { text: qsTr("Postal code") }
            Field { text: editor.postalCode; Accessible.name: qsTr("Postal code"); onTextEdited: editor.postalCode = text }
            FieldName { text: qsTr("City") }
            Field { text: editor.locality; Accessible.name: qsTr("City"); onTextEdited: editor.locality = text }
            FieldName { text: qsTr("Region") }
            Field { text: editor.region; Accessible.name: qsTr("Region"); onTextEdited: editor.region = text }
            FieldName { text: qsTr("Country") }
            Field { text: editor.country; Accessible.name: qsTr("Country"); onTextEdited: editor.country = text }
            FieldName { text: qsTr("Organisation") }
            Field { objectName: "organizationField"; text: editor.organization; Accessible.name: qsTr("Organisation"); onTextEdited: editor.organization = text }
            FieldName { text: qsTr("Title") }
            Field { text: editor.title; Accessible.name: qsTr("Title"); onTextEdited: editor.title = text }

            FieldName { text: qsTr("Note"); Layout.alignment: Qt.AlignTop | Qt.AlignRight; topPadding: 10 }
            TextArea {
                objectName: "noteField"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(implicitHeight, 80)
                text: editor.note
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                Accessible.name: qsTr("Note")
                background: Rectangle {
                    color: page.palette.base
                    border.color: parent.activeFocus ? page.palette.highlight : page.palette.mid
                    radius: 2
                }
                onTextChanged: if (text !== editor.note) editor.note = text
            }

            FieldName { text: qsTr("Photo") }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    text: qsTr("Choose…")
                    leftPadding: 12
                    rightPadding: 12
                    Accessible.name: qsTr("Choose a photo")
                    onClicked: photoDialog.open()
                }
                Label {
                    Layout.fillWidth: true
                    text: decodeURIComponent(String(editor.photoFile).replace("file://", ""))
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                }
            }
        }
    }
}
