// SPDX-License-Identifier: LGPL-2.1-or-later
pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import org.vantor.people 1.0

// An address book: the persons of every contact source, found by any part of a name,
// e-mail address or number, with the selected one whole beside the list. All of it
// works from the keyboard: the search field has the focus at start, Down moves into the
// list, Return moves to the person, Escape clears the search; Ctrl+N makes a contact,
// Ctrl+D looks for duplicates, Delete deletes the selected person (after asking).
ApplicationWindow {
    id: window

    // The person shown beside the list. It is chosen by the user, and it follows that
    // person through merges (the details page moves it along), so the list's own current
    // row, which moves whenever rows come and go, is only the keyboard's place.
    property string selectedUri

    function select(index: int) {
        if (index < 0 || index >= personList.count)
            return;
        personList.currentIndex = index;
        const row = personList.itemAtIndex(index) as PersonRow;
        if (row)
            selectedUri = row.personUri;
        personList.positionViewAtIndex(index, ListView.Contain);
    }
    function showMessage(text: string) {
        message.text = text;
        message.open();
    }
    // The editor and the duplicates page are compiled when first opened, not with the
    // window: the editor's photo chooser alone brings in Qt Quick's dialogs, which the
    // first window does not need.
    function openPage(file, properties) {
        const page = pages.push(Qt.resolvedUrl(file), properties);
        page.done.connect(() => pages.pop());
        page.failed.connect(text => window.showMessage(text));
    }
    function editContact(contactUri: string) {
        openPage("EditorPage.qml", { "contactUri": contactUri });
    }
    function showDuplicates() {
        if (pages.depth === 1)
            openPage("DuplicatesPage.qml", { "persons": allPersons });
    }
    function askDelete() {
        if (details.contacts.count > 0)
            deleteDialog.open();
    }
    function deleteSelected() {
        const uris = [];
        for (let row = 0; row < details.contacts.count; ++row)
            uris.push(details.contacts.contactUri(row));
        let failed = 0;
        for (let i = 0; i < uris.length; ++i) {
            if (!PersonPluginManager.deleteContact(uris[i]))
                ++failed;
        }
        if (failed > 0)
            showMessage(qsTr("%n contact(s) could not be deleted.", "", failed));
        search.forceActiveFocus();
    }

    width: 960
    height: 640
    visible: true
    title: qsTr("People")

    PersonsModel {
        id: allPersons
        objectName: "allPersons"
    }

    PersonsSortFilterProxyModel {
        id: sortedPersons
        objectName: "sortedPersons"
        sourceModel: allPersons
        sortCaseSensitivity: Qt.CaseInsensitive
        isSortLocaleAware: true
        searchText: search.text
        Component.onCompleted: sort(0)
    }

    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        onActivated: if (pages.depth === 1) window.editContact("")
    }
    Shortcut {
        sequence: "Ctrl+D"
        context: Qt.ApplicationShortcut
        onActivated: window.showDuplicates()
    }

    StackView {
        id: pages
        objectName: "pages"
        anchors.fill: parent
        focus: true

        initialItem: FocusScope {
            id: mainPage
            focus: true

            ToolBar {
                id: toolBar
                topPadding: 4
                bottomPadding: 4
                width: parent.width
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    spacing: 8
                    Button {
                        objectName: "newButton"
                        text: qsTr("New contact")
                        icon.name: "contact-new"
                        leftPadding: 12
                        rightPadding: 12
                        focusPolicy: Qt.TabFocus
                        Accessible.name: qsTr("New contact")
                        onClicked: window.editContact("")
                    }
                    Button {
                        objectName: "duplicatesButton"
                        text: qsTr("Duplicates")
                        icon.name: "edit-find-replace"
                        leftPadding: 12
                        rightPadding: 12
                        focusPolicy: Qt.TabFocus
                        Accessible.name: qsTr("Find duplicates")
                        onClicked: window.showDuplicates()
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "personCount"
                        text: search.text.length > 0 ? qsTr("%n of %1 person(s)", "", personList.count).arg(allPersons.rowCount())
                                                     : qsTr("%n person(s)", "", personList.count)
                        textFormat: Text.PlainText
                        opacity: 0.8
                        Accessible.name: text
                    }
                }
            }

            RowLayout {
                anchors.top: toolBar.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 0

                Rectangle {
                    Layout.preferredWidth: 320
                    Layout.fillHeight: true
                    color: window.palette.base

                    ColumnLayout {
                        anchors.fill: parent
                        spacing: 0

                        TextField {
                            id: search
                            objectName: "searchField"
                            Layout.fillWidth: true
                            Layout.margins: 8
                            focus: true
                            placeholderText: qsTr("Search by name, e-mail or number")
                            Accessible.name: qsTr("Search")
                            Keys.onDownPressed: {
                                personList.forceActiveFocus();
                                window.select(Math.max(0, personList.currentIndex));
                            }
                            function showCurrent() {
                                window.select(Math.max(0, personList.currentIndex));
                                if (personList.count > 0)
                                    details.takeFocus();
                            }
                            Keys.onReturnPressed: showCurrent()
                            Keys.onEnterPressed: showCurrent()
                            Keys.onEscapePressed: text = ""
                            onTextChanged: personList.currentIndex = -1
                        }

                        ListView {
                            id: personList
                            objectName: "personList"
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            clip: true
                            model: sortedPersons
                            keyNavigationEnabled: false
                            currentIndex: -1
                            Accessible.role: Accessible.List
                            Accessible.name: qsTr("Persons")
                            delegate: PersonRow {
                                selected: personUri === window.selectedUri
                                onClicked: window.select(index)
                            }
                            ScrollBar.vertical: ScrollBar {}

                            Keys.onUpPressed: {
                                if (currentIndex <= 0)
                                    search.forceActiveFocus();
                                else
                                    window.select(currentIndex - 1);
                            }
                            Keys.onDownPressed: window.select(Math.min(count - 1, currentIndex + 1))
                            Keys.onReturnPressed: details.takeFocus()
                            Keys.onEnterPressed: details.takeFocus()
                            Keys.onEscapePressed: {
                                search.text = "";
                                search.forceActiveFocus();
                            }
                            Keys.onDeletePressed: window.askDelete()

                            Label {
                                objectName: "emptyListLabel"
                                anchors.centerIn: parent
                                visible: personList.count === 0
                                text: search.text.length > 0 ? qsTr("Nobody matches") : qsTr("No people yet")
                                opacity: 0.7
                            }
                        }
                    }
                }

                ToolSeparator {
                    orientation: Qt.Vertical
                    Layout.fillHeight: true
                    padding: 0
                }

                PersonDetails {
                    id: details
                    objectName: "personDetails"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    personUri: window.selectedUri
                    onPersonUriChanged: window.selectedUri = personUri
                    onEditRequested: uri => window.editContact(uri)
                    onDeleteRequested: window.askDelete()
                    onFailed: text => window.showMessage(text)
                    Keys.onDeletePressed: window.askDelete()
                    Keys.onEscapePressed: search.forceActiveFocus()
                }
            }
        }
    }

    Dialog {
        id: deleteDialog
        objectName: "deleteDialog"
        anchors.centerIn: parent
        width: Math.min(460, window.width - 48)
        modal: true
        // The title is no place for card data: a dialog's title label takes markup.
        title: qsTr("Delete this person?")
        standardButtons: Dialog.Yes | Dialog.No
        Label {
            objectName: "deleteQuestion"
            width: deleteDialog.availableWidth
            text: qsTr("%1: the %n contact(s) of this person will be deleted from their source.", "", details.contacts.count).arg(details.name)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        onAccepted: window.deleteSelected()
    }

    // Failures of actions, edits and merges are said here, in the window.
    Popup {
        id: message
        objectName: "messagePopup"
        property alias text: messageLabel.text
        x: (window.width - width) / 2
        y: window.height - height - 24
        padding: 12
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: messageTimer.restart()
        Label {
            id: messageLabel
            objectName: "messageLabel"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, window.width - 96)
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Timer {
            id: messageTimer
            interval: 8000
            onTriggered: message.close()
        }
    }

    Connections {
        target: pages
        function onDepthChanged() {
            if (pages.depth === 1)
                search.forceActiveFocus();
        }
    }
}
