<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>PeopleWindow</name>
    <message>
        <source>Find duplicates…</source>
        <translation>Duplikate finden …</translation>
    </message>
    <message>
        <source>New contact…</source>
        <translation>Neuer Kontakt …</translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation>Löschen …</translation>
    </message>
    <message>
        <source>People</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Search by name, e-mail or number</source>
        <translation>Nach Name, E-Mail oder Nummer suchen</translation>
    </message>
    <message>
        <source>Search persons</source>
        <translation>Personen suchen</translation>
    </message>
    <message>
        <source>Persons</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>Suchergebnis</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Number of persons shown</source>
        <translation>Anzahl der gezeigten Personen</translation>
    </message>
    <message>
        <source>Delete the card of %1?</source>
        <translation>Die Karte von %1 löschen?</translation>
    </message>
    <message numerus="yes">
        <source>Delete all %n cards of %1?</source>
        <translation>
            <numerusform>Die %n Karte von %1 löschen?</numerusform>
            <numerusform>Alle %n Karten von %1 löschen?</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>These cards could not be deleted:
%1</source>
        <translation>Diese Karten konnten nicht gelöscht werden:
%1</translation>
    </message>
    <message numerus="yes">
        <source>%n persons</source>
        <translation>
            <numerusform>%n Person</numerusform>
            <numerusform>%n Personen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>Nobody matches “%1”</source>
        <translation>Niemand passt zu „%1“</translation>
    </message>
</context>
<context>
    <name>PersonDelegate</name>
    <message numerus="yes">
        <source>%n contacts</source>
        <comment>of a merged person</comment>
        <translation>
            <numerusform>%n Kontakt</numerusform>
            <numerusform>%n Kontakte</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>People</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Shows the persons of all your contact sources.</source>
        <translation>Zeigt die Personen aus allen Ihren Kontaktquellen.</translation>
    </message>
    <message>
        <source>Write a picture of the window to &lt;file&gt; once the persons are loaded, then quit.</source>
        <translation>Schreibt ein Bild des Fensters nach &lt;file&gt;, sobald die Personen geladen sind, und beendet sich.</translation>
    </message>
</context>
</TS>
