<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>@action</name>
    <message>
        <source>Send e-mail</source>
        <translation>E-Mail schreiben</translation>
    </message>
    <message>
        <source>Call %1</source>
        <translation>%1 anrufen</translation>
    </message>
</context>
<context>
    <name>@info</name>
    <message>
        <source>No application is set up to open %1 links.</source>
        <translation>Kein Programm ist eingerichtet, um %1-Verweise zu öffnen.</translation>
    </message>
</context>
<context>
    <name>@info:tooltip</name>
    <message>
        <source>Write an e-mail to %1</source>
        <translation>Eine E-Mail an %1 schreiben</translation>
    </message>
    <message>
        <source>Call %1</source>
        <translation>%1 anrufen</translation>
    </message>
</context>
<context>
    <name>@title:column</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Similar name</source>
        <translation>Ähnlicher Name</translation>
    </message>
    <message>
        <source>Nickname</source>
        <translation>Spitzname</translation>
    </message>
    <message>
        <source>compatible names</source>
        <translation>vereinbare Namen</translation>
    </message>
</context>
<context>
    <name>ContactEditor</name>
    <message>
        <source>The photo must be a JPEG or PNG file.</source>
        <translation>Das Foto muss eine JPEG- oder PNG-Datei sein.</translation>
    </message>
    <message>
        <source>The photo could not be read: %1</source>
        <translation>Das Foto konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>A contact needs a name.</source>
        <translation>Ein Kontakt braucht einen Namen.</translation>
    </message>
    <message>
        <source>No contact source took the new contact.</source>
        <translation>Keine Kontaktquelle hat den neuen Kontakt angenommen.</translation>
    </message>
    <message>
        <source>The contact could not be written.</source>
        <translation>Der Kontakt konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>The contact could not be deleted.</source>
        <translation>Der Kontakt konnte nicht gelöscht werden.</translation>
    </message>
</context>
<context>
    <name>DuplicatesModel</name>
    <message>
        <source>Could not remember that these are different people.</source>
        <translation>Es konnte nicht gespeichert werden, dass dies verschiedene Personen sind.</translation>
    </message>
    <message>
        <source>There are no persons to search.</source>
        <translation>Es gibt keine Personen zum Durchsuchen.</translation>
    </message>
</context>
<context>
    <name>PersonContactsModel</name>
    <message>
        <source>There is no such contact.</source>
        <translation>Diesen Kontakt gibt es nicht.</translation>
    </message>
    <message>
        <source>Choose two different contacts.</source>
        <translation>Wählen Sie zwei verschiedene Kontakte.</translation>
    </message>
    <message>
        <source>The contacts could not be marked as different people.</source>
        <translation>Die Kontakte konnten nicht als verschiedene Personen markiert werden.</translation>
    </message>
</context>
</TS>
