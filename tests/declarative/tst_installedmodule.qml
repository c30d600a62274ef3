// SPDX-License-Identifier: LGPL-2.1-or-later
// Run by runinstalled.cmake with only the installed QML folder on the import path.
import QtQuick
import QtTest
import org.vantor.people 1.0

TestCase {
    name: "InstalledModule"

    PersonsModel {
        id: persons
    }

    PersonData {
        id: ada
        personUri: persons.rowCount() > 0 ? String(persons.get(0, PersonsModel.PersonUriRole)) : ""
    }

    Image {
        id: avatar
        source: ada.photoImageProviderUri
    }

    function test_module() {
        compare(ActionType.OtherAction, 100);
        verify(PersonPluginManager !== null);
        compare(persons.rowCount(), 1);
        compare(ada.person.name, "Ada Lovelace");
        tryCompare(avatar, "status", Image.Ready);
        compare(avatar.implicitWidth, 2);
    }
}
