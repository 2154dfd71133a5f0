/*
 * Supplies German wording for a fixed set of English user-interface strings through Qt's
 * QTranslator interface. English/German pairs sit in a constant array, and on first use
 * germanTexts turns them into one hash keyed by the English text. AddedTextsTranslator::translate
 * looks up the source text it is given in that hash, and sourceTexts lists the hash's keys. The
 * hash is built once, kept for the rest of the program and shared by every translator object. A
 * source text with no entry comes back empty, which Qt's translation lookup takes to mean that
 * this translator has no wording for it.
 */
#include "app/addedtexts.h"

#include <array>
#include <utility>

namespace {

// One English source string paired with the German wording that replaces it. Both members point at
// narrow string literals that are decoded as UTF-8 when the lookup table is built, so characters
// such as ä, ß or Ω must stay UTF-8 encoded in the literals. If they do not, neither the keys nor
// the German values decode correctly.
struct Text
{
    // Lookup key. It has to equal the source text handed to translate exactly, character for
    // character: case, trailing spaces, punctuation and the %1/%2 markers all count. For example,
    // "Set" and "Set " are two different keys, and "browse" and "Browse..." are separate entries
    // with their own German.
    const char *english;
    // The German returned for the key. It must carry the same %-markers as the English so that
    // arguments filled in after translation still find their places.
    const char *german;
};

// %1, %2 stand for the same values in both languages.
// A plain array: deducing a std::array from this many elements exceeds clang's
// template nesting limit.
constexpr Text kGerman[] = {
    // The serial port.
    Text {"No serial port is selected.", "Es ist keine serielle Schnittstelle gewählt."},
    Text {"No serial port is named.", "Es ist keine serielle Schnittstelle angegeben."},
    Text {"The connection on serial port %1 was lost: the adapter was unplugged or the line hung up.",
        "Die Verbindung über die serielle Schnittstelle %1 ist abgebrochen: Der Adapter wurde abgezogen oder die "
        "Leitung aufgelegt."},
    Text {"Could not send on serial port %1: the adapter was unplugged or the line hung up.",
        "Über die serielle Schnittstelle %1 konnte nicht gesendet werden: Der Adapter wurde abgezogen oder die "
        "Leitung aufgelegt."},
    Text {"Serial port %1 does not exist or is not connected. Check the cable and choose the port again.",
        "Die serielle Schnittstelle %1 gibt es nicht, oder sie ist nicht angeschlossen. Prüfen Sie das Kabel und "
        "wählen Sie die Schnittstelle erneut."},
    Text {"You have no permission to use serial port %1. It belongs to the group \"%2\": add your user to that "
          "group (for example: sudo usermod -aG %2 $USER), then log out and in again.",
        "Sie dürfen die serielle Schnittstelle %1 nicht benutzen. Sie gehört der Gruppe \"%2\": Nehmen Sie Ihren "
        "Benutzer in diese Gruppe auf (zum Beispiel: sudo usermod -aG %2 $USER) und melden Sie sich ab und wieder "
        "an."},
    Text {"You have no permission to use serial port %1. It belongs to the user \"%2\" and the group \"%3\", and "
          "only its owner may open it. Ask the administrator to give you access, for example with a udev rule that "
          "lets the group \"dialout\" read and write it.",
        "Sie dürfen die serielle Schnittstelle %1 nicht benutzen. Sie gehört dem Benutzer \"%2\" und der Gruppe "
        "\"%3\", und nur der Besitzer darf sie öffnen. Bitten Sie den Administrator um Zugriff, zum Beispiel mit "
        "einer udev-Regel, die der Gruppe \"dialout\" Lesen und Schreiben erlaubt."},
    Text {"Serial port %1 is in use by another program. Close that program and try again.",
        "Die serielle Schnittstelle %1 wird von einem anderen Programm benutzt. Schließen Sie dieses Programm und "
        "versuchen Sie es erneut."},
    Text {"Serial port %1 is in use by another program (%2). Close that program and try again.",
        "Die serielle Schnittstelle %1 wird von einem anderen Programm benutzt (%2). Schließen Sie dieses Programm "
        "und versuchen Sie es erneut."},
    Text {"%1 could not be opened as a serial port. Check that it is the serial port the controller is connected "
          "to.",
        "%1 konnte nicht als serielle Schnittstelle geöffnet werden. Prüfen Sie, ob der Regler an dieser "
        "Schnittstelle angeschlossen ist."},
    Text {"The port name \"%1\" contains a control character; give a port name such as ttyUSB0 or a device path "
          "such as /dev/ttyUSB0.",
        "Der Schnittstellenname \"%1\" enthält ein Steuerzeichen; geben Sie einen Namen wie ttyUSB0 oder einen "
        "Gerätepfad wie /dev/ttyUSB0 an."},
    Text {"The port name \"%1\" is a relative path; give a port name such as ttyUSB0 or a device path starting with "
          "/dev/.",
        "Der Schnittstellenname \"%1\" ist ein relativer Pfad; geben Sie einen Namen wie ttyUSB0 oder einen "
        "Gerätepfad an, der mit /dev/ beginnt."},
    Text {"The port %1 used last time is not present; %2 is used until it is plugged in.",
        "Die zuletzt benutzte Schnittstelle %1 ist nicht vorhanden; bis sie angeschlossen wird, wird %2 benutzt."},
    Text {"The port in the settings is refused (%1); %2 is used instead.",
        "Die Schnittstelle in den Einstellungen wird abgelehnt (%1); stattdessen wird %2 benutzt."},
    Text {"simulated controller", "simulierter Regler"},
    Text {"No answer from the controller on %1.", "Keine Antwort vom Regler an %1."},

    // Log files and the string table.
    Text {"The log file %1 cannot be written: %2", "Die Protokolldatei %1 kann nicht geschrieben werden: %2"},
    Text {"Writing the log file %1 failed: %2", "Das Schreiben der Protokolldatei %1 ist fehlgeschlagen: %2"},
    Text {"The string table could not be written to %1.", "Die Texttabelle konnte nicht nach %1 geschrieben werden."},
    Text {"The string table was written to %1.", "Die Texttabelle wurde nach %1 geschrieben."},

    // Writes and their outcome.
    Text {"1 register written and confirmed by the controller", "1 Register geschrieben und vom Regler bestätigt"},
    Text {"%1 registers written and confirmed by the controller", "%1 Register geschrieben und vom Regler bestätigt"},
    Text {"%1; it has applied them.", "%1; er hat sie übernommen."},
    Text {"Nothing was written: the port %1 could not be used.",
        "Es wurde nichts geschrieben: Die Schnittstelle %1 war nicht nutzbar."},
    Text {"The controller on %1 did not answer. Nothing was written.",
        "Der Regler an %1 hat nicht geantwortet. Es wurde nichts geschrieben."},
    Text {"The connection to %1 was lost.", "Die Verbindung zu %1 ist abgebrochen."},
    Text {
        "The write was interrupted by another request.", "Das Schreiben wurde durch eine andere Anfrage unterbrochen."},
    Text {"The controller on %1 did not confirm every write.",
        "Der Regler an %1 hat nicht jeden Schreibbefehl bestätigt."},
    Text {"%1 of %2 registers were written and confirmed.", "%1 von %2 Registern wurden geschrieben und bestätigt."},
    Text {"Not written or not confirmed: %1.", "Nicht geschrieben oder nicht bestätigt: %1."},
    Text {"The controller was not told to apply them (:SU# was not confirmed); write again to complete it.",
        "Der Regler hat sie nicht übernommen (:SU# wurde nicht bestätigt); schreiben Sie erneut, um es "
        "abzuschließen."},
    Text {"%1, 1 register", "%1, 1 Register"},
    Text {"%1, %2 registers", "%1, %2 Register"},
    Text {"The controller on %1 has not been identified: it has not answered since the port was chosen or the "
          "connection was lost. Nothing was written. Press Read, then open the file again.",
        "Der Regler an %1 ist nicht erkannt: Er hat seit der Wahl der Schnittstelle oder seit dem Abbruch der "
        "Verbindung nicht geantwortet. Es wurde nichts geschrieben. Drücken Sie Lesen und öffnen Sie die Datei "
        "erneut."},
    Text {"The file does not hold the configuration registers %1, and they have not been read from the "
          "controller; writing them would replace its settings with values that did not come from it. Write "
          "anyway?",
        "Die Datei enthält die Konfigurationsregister %1 nicht, und sie wurden nicht vom Regler gelesen; sie zu "
        "schreiben würde seine Einstellungen durch Werte ersetzen, die nicht von ihm stammen. Trotzdem schreiben?"},
    Text {"The registers %1 have not been read from this controller; writing them would replace its settings with "
          "values that did not come from it. Use ReadAllRam first. Write anyway?",
        "Die Register %1 wurden nicht von diesem Regler gelesen; sie zu schreiben würde seine Einstellungen durch "
        "Werte ersetzen, die nicht von ihm stammen. Benutzen Sie zuerst ReadAllRam. Trotzdem schreiben?"},
    Text {"The configuration registers %1 have not been read from this controller; unless changed here they are "
          "not written and keep the values the controller holds. Write the registers that were read or changed?",
        "Die Konfigurationsregister %1 wurden nicht von diesem Regler gelesen; sofern sie hier nicht geändert "
        "wurden, werden sie nicht geschrieben und behalten die Werte im Regler. Die gelesenen oder geänderten "
        "Register schreiben?"},

    // Configuration and logo files.
    Text {"Line %1: the value \"%2\" is not eight upper-case hexadecimal digits.",
        "Zeile %1: Der Wert \"%2\" besteht nicht aus acht hexadezimalen Großbuchstaben oder Ziffern."},
    Text {"The file is empty.", "Die Datei ist leer."},
    Text {"Line 1: \"%1\" is not the header \"%2\"; this is not a configuration file.",
        "Zeile 1: \"%1\" ist nicht die Kopfzeile \"%2\"; dies ist keine Konfigurationsdatei."},
    Text {"it does not have exactly three fields separated by single spaces",
        "sie hat nicht genau drei durch einzelne Leerzeichen getrennte Felder"},
    Text {"its class is not N, R or S", "ihre Klasse ist nicht N, R oder S"},
    Text {"Line %1: register %2 is %3 in the file but %4 in the controller.",
        "Zeile %1: Register %2 ist in der Datei %3, im Regler aber %4."},
    Text {"Line %1: \"%2\" is not a register index from 0 to 255.",
        "Zeile %1: \"%2\" ist keine Registernummer von 0 bis 255."},
    Text {"The file has no register lines (\"N\" or \"R\", an index, a value).",
        "Die Datei hat keine Registerzeilen (\"N\" oder \"R\", eine Nummer, ein Wert)."},
    Text {"The register lines have no class: the file was saved from a controller of a type this tool does not know, "
          "without \"SaveAllNonvol\", and a load restores no register from it.",
        "Die Registerzeilen haben keine Klasse: Die Datei wurde von einem Regler eines Typs gespeichert, den dieses "
        "Programm nicht kennt, ohne \"SaveAllNonvol\", und ein Laden stellt daraus kein Register wieder her."},
    Text {"Line %1 (\"%2\") was skipped: %3.", "Zeile %1 (\"%2\") wurde übersprungen: %3."},
    Text {"The file could not be read: %1", "Die Datei konnte nicht gelesen werden: %1"},
    Text {"The file could not be written: %1", "Die Datei konnte nicht geschrieben werden: %1"},
    Text {"The logo file is empty.", "Die Logodatei ist leer."},
    Text {"Line %1 of the logo file is not a logo write (\":L\", an index 00 to 7F, eight upper-case hex digits, "
          "\"#\"). Nothing was sent.",
        "Zeile %1 der Logodatei ist kein Logo-Schreibbefehl (\":L\", eine Nummer 00 bis 7F, acht hexadezimale "
        "Großbuchstaben oder Ziffern, \"#\"). Es wurde nichts gesendet."},
    Text {"The logo file could not be read: %1", "Die Logodatei konnte nicht gelesen werden: %1"},

    // Saving.
    Text {"Register %1 did not answer. The file would hold its earlier value.",
        "Register %1 hat nicht geantwortet. Die Datei enthielte seinen früheren Wert."},
    Text {"These registers did not answer: %1. The file would hold their earlier values.",
        "Diese Register haben nicht geantwortet: %1. Die Datei enthielte ihre früheren Werte."},
    Text {"The connection was lost.", "Die Verbindung ist abgebrochen."},
    Text {"The controller did not answer. Nothing was saved.",
        "Der Regler hat nicht geantwortet. Es wurde nichts gespeichert."},
    Text {"Save anyway?", "Trotzdem speichern?"},

    // Parts of later versions.
    Text {"This page is not available in this version.", "Diese Seite ist in dieser Version nicht verfügbar."},
    Text {"The diagnostic values are not available in this version.",
        "Die Diagnosewerte sind in dieser Version nicht verfügbar."},
    Text {"%1 is not available in this version.", "%1 ist in dieser Version nicht verfügbar."},
    Text {"The configuration backup %1 cannot be written: %2",
        "Die Sicherung der Konfiguration %1 kann nicht geschrieben werden: %2"},
    Text {"Backed up before the profile change: %1", "Vor dem Profilwechsel gesichert: %1"},
    Text {"Choose another profile file", "Andere Profildatei wählen"},
    Text {"The profile file %1 cannot be read: %2", "Die Profildatei %1 kann nicht gelesen werden: %2"},
    Text {"The configuration could not be backed up, so the profile was not written: %1",
        "Die Konfiguration konnte nicht gesichert werden, daher wurde das Profil nicht geschrieben: %1"},
    Text {"The logo backup %1 cannot be written: %2", "Die Sicherung des Logos %1 kann nicht geschrieben werden: %2"},
    Text {"The backup folder %1 cannot be created.", "Der Sicherungsordner %1 kann nicht angelegt werden."},
    Text {"Backup before the change: %1", "Sicherung vor der Änderung: %1"},
    Text {"Pause", "Anhalten"},

    // Fixed captions of the windows (those without a string ID), shown in
    // German while German is chosen. Register, command and product names,
    // units and the developer's flag names stay as they are.
    Text {"Diagnostics", "Diagnose"},
    Text {"Profile Change", "Profilwechsel"},
    Text {"Advanced", "Erweitert"},
    Text {"Low Level Flash", "Direktes Flashen"},
    Text {"Quit", "Beenden"},
    Text {"LogComs", "Verkehr protokollieren"},
    Text {"Log to file", "In Datei protokollieren"},
    Text {"Address", "Adresse"},
    Text {"None", "Keine"},
    Text {"Odd", "Ungerade"},
    Text {"Even", "Gerade"},
    Text {"1 Stop Bit", "1 Stoppbit"},
    Text {"2 Stop Bits", "2 Stoppbits"},
    Text {"DeviceId", "Geräte-ID"},
    Text {"Service Pin", "Service-Pin"},
    Text {"Write", "Schreiben"},
    Text {"Read", "Lesen"},
    Text {"Reset", "Zurücksetzen"},
    Text {"Set", "Übernehmen"},
    Text {"Set ", "Übernehmen"},
    Text {"Last Reset Cause:", "Letzte Neustartursache:"},
    Text {"Processor ChipID", "Prozessor-ChipID"},
    Text {"Poll", "Abfragen"},
    Text {"Sensors", "Sensoren"},
    Text {"SPI Rate", "SPI-Rate"},
    Text {"Count", "Zählwert"},
    Text {"NTC Temp Sensor", "NTC-Temperatursensor"},
    Text {"NTC Compensation", "NTC-Kompensation"},
    Text {"A0 Calib", "A0 Kalibrierung"},
    Text {"A1 Calib", "A1 Kalibrierung"},
    Text {"A2 Calib", "A2 Kalibrierung"},
    Text {"A3 Calib", "A3 Kalibrierung"},
    Text {"Pressure", "Druck"},
    Text {"Power-up", "Einschalten"},
    Text {"Return from Backup mode", "Rückkehr aus dem Backup-Modus"},
    Text {"Watchdog fault", "Watchdog-Fehler"},
    Text {"Software Reset", "Software-Neustart"},
    Text {"User Reset (NRST taken low)", "Benutzer-Neustart (NRST auf Low)"},
    Text {"Product Config", "Produktkonfiguration"},
    Text {"VendorId", "Hersteller-ID"},
    Text {"Vendor", "Hersteller"},
    Text {"Product", "Produkt"},
    Text {"Buzzer", "Summer"},
    Text {"Humdity", "Feuchte"},
    Text {"0: None(TestMode)", "0: Keine (Testmodus)"},
    Text {"DEBUG Flags", "DEBUG-Flags"},
    Text {"DEBUG Data", "DEBUG-Daten"},
    Text {"Screen off", "Bildschirm aus"},
    Text {"Buzz on", "Summer an"},
    Text {"Buzz Freq", "Summerfrequenz"},
    Text {"Show XY", "XY anzeigen"},
    Text {"Init Screen", "Bildschirm initialisieren"},
    Text {"Read Logo", "Logo lesen"},
    Text {"load logo", "Logo laden"},
    Text {"Profile to Flash", "Profil in Flash"},
    Text {"Show Nonvol", "Nonvol anzeigen"},
    Text {"Export String Table", "Stringtabelle exportieren"},
    Text {"No Logo Write", "Logo nicht schreiben"},
    Text {"Calibrate AOs", "AOs kalibrieren"},
    Text {"Sensor Characteristics", "Sensorkennwerte"},
    Text {"Trim", "Abgleich"},
    Text {"Display", "Anzeige"},
    Text {"Fast", "Schnell"},
    Text {"Medium", "Mittel"},
    Text {"Slow", "Langsam"},
    Text {"Screen Refresh Rate", "Bildwiederholrate"},
    Text {"Put Device into SAMBA Mode", "Gerät in den SAMBA-Modus versetzen"},
    Text {"browse", "Durchsuchen"},
    Text {"Erase All", "Alles löschen"},
    Text {"Verify", "Prüfen"},
    Text {"Boot from Flash", "Aus Flash starten"},
    Text {"Brownout Detect", "Unterspannungserkennung"},
    Text {"Brownout Reset", "Unterspannungs-Reset"},
    Text {"Lock", "Sperren"},
    Text {"Security", "Sicherheit"},
    Text {"Build Shell Command", "Befehlszeile erstellen"},
    Text {"Execute Shell Command", "Befehlszeile ausführen"},
    Text {"File", "Datei"},
    Text {"Write Options", "Schreiboptionen"},
    Text {"Save Configuration", "Konfiguration speichern"},
    Text {"Days", "Tage"},
    Text {"Enabled", "Aktiviert"},
    Text {"Disabled", "Deaktiviert"},
    Text {"CO2 Level", "CO2-Wert"},
    Text {"AutoCalibration Proportion", "Autokalibrierung Anteil"},
    Text {"AutoCalibration Threshold", "Autokalibrierung Schwelle"},
    Text {"Calibrate to ambient level now", "Jetzt auf Umgebungswert kalibrieren"},
    Text {"Update all", "Alle aktualisieren"},
    Text {"%1 min", "%1 min"},
    Text {"Copyrights", "Urheberrechte"},
    Text {"Bossac: flashing tool of the BOSSA project, by its authors.",
        "Bossac: Flash-Programm des BOSSA-Projekts, von seinen Autoren."},
    Text {"The alarm and display settings are not available in this version.",
        "Die Alarm- und Anzeigeeinstellungen sind in dieser Version nicht verfügbar."},
    Text {"Backup before the change:", "Sicherung vor der Änderung:"},
    Text {"0-10V Ouputs", "0-10-V-Ausgänge"},
    Text {"Temperature", "Temperatur"},
    Text {"Humidity", "Feuchte"},
    Text {"Outside", "Außen"},
    Text {"Floor", "Boden"},
    Text {"Network", "Netzwerk"},
    Text {"Export CSV", "CSV exportieren"},
    Text {"Export PNG", "PNG exportieren"},
    Text {"Ω, counts", "Ω, Zählwerte"},
    Text {"CSV files (*.csv)|*.csv", "CSV-Dateien (*.csv)|*.csv"},
    Text {"PNG images (*.png)|*.png", "PNG-Bilder (*.png)|*.png"},
    Text {"The trend could not be written to %1.", "Der Verlauf konnte nicht in %1 geschrieben werden."},
    Text {"Not current: last read from the controller", "Nicht aktuell: zuletzt vom Regler gelesen"},
    Text {"The controller does not answer.", "Der Regler antwortet nicht."},
    Text {"The simulated controller hung up.", "Der simulierte Regler hat aufgelegt."},
    Text {"The values shown are the last ones read. Check the cable and that the controller is powered, then press "
          "Read or choose the port again.",
        "Die angezeigten Werte sind die zuletzt gelesenen. Prüfen Sie das Kabel und die Versorgung des Reglers und "
        "drücken Sie dann Lesen oder wählen Sie die Schnittstelle erneut."},
    Text {"Enabled when the page has been read from the connected controller.",
        "Aktiv, sobald die Seite vom angeschlossenen Regler gelesen wurde."},
    Text {"%1 of the 256 registers did not answer, so no complete backup of the controller could be made. "
          "Nothing was written.",
        "%1 der 256 Register haben nicht geantwortet, daher konnte keine vollständige Sicherung des Reglers "
        "angelegt werden. Es wurde nichts geschrieben."},
    Text {"Clear", "Leeren"},

    // Storing only what the controller confirmed; wizards owning the line.
    Text {"%1 and the commands after it were not sent, so nothing was stored: the controller runs with the unsaved "
          "changes until it restarts.",
        "%1 und die Befehle danach wurden nicht gesendet, also wurde nichts gespeichert: Der Regler arbeitet bis zu "
        "seinem nächsten Neustart mit den ungespeicherten Änderungen."},
    Text {"register %1", "Register %1"},
    Text {"registers %1", "Register %1"},
    Text {"The controller on %1 did not confirm the write of %2.",
        "Der Regler an %1 hat das Schreiben von %2 nicht bestätigt."},
    Text {"Not sent either: %1.", "Ebenfalls nicht gesendet: %1."},
    Text {"%1; it has stored them.", "%1; er hat sie gespeichert."},
    Text {"The backup written before the change is %1.", "Die vor der Änderung geschriebene Sicherung ist %1."},
    Text {"Start again to complete the change.", "Starten Sie erneut, um die Änderung abzuschließen."},
    Text {"Send the same writes again?", "Dieselben Schreibbefehle erneut senden?"},
    Text {"The output calibration read back from the controller (before -> now):",
        "Die vom Regler zurückgelesene Kalibrierung der Ausgänge (vorher -> jetzt):"},
    Text {"Restore the controller's factory defaults? Its settings (field bus, names, sensor trims and filters, "
          "display) go back to the factory's values; whatever it holds now is lost unless it was saved to a "
          "configuration file first.",
        "Die Werkseinstellungen des Reglers wiederherstellen? Seine Einstellungen (Feldbus, Namen, Sensorabgleich "
        "und Filter, Anzeige) erhalten wieder die Werte des Werks; was er jetzt enthält, geht verloren, wenn es nicht "
        "vorher in einer Konfigurationsdatei gesichert wurde."},
    Text {"Calibrate the analogue outputs now? The controller drives and measures its four 0-10 V outputs and "
          "replaces their stored calibration; whatever the outputs are connected to sees them change.",
        "Die Analogausgänge jetzt kalibrieren? Der Regler steuert und misst seine vier 0-10-V-Ausgänge und ersetzt "
        "ihre gespeicherte Kalibrierung; was an den Ausgängen angeschlossen ist, sieht sie sich ändern."},
    Text {"The profile is being written to the controller. If you close this window, the write still runs to its "
          "end and the controller restarts, but the result is not checked. Close anyway?",
        "Das Profil wird gerade in den Regler geschrieben. Wenn Sie dieses Fenster schließen, läuft das Schreiben "
        "trotzdem bis zum Ende und der Regler startet neu, aber das Ergebnis wird nicht geprüft. Trotzdem "
        "schließen?"},
    // Firmware update and low-level flash windows.
    Text {"Cancel", "Abbrechen"},
    Text {"Stop bossac? The controller stays in its boot loader and can be flashed again.",
        "bossac anhalten? Der Regler bleibt in seinem Bootloader und kann erneut geflasht werden."},
    Text {"The controller is in its boot loader or its configuration is being restored. If you close now, it may be "
          "left without firmware or without its configuration (the backup files keep it). Close anyway?",
        "Der Regler ist in seinem Bootloader oder seine Konfiguration wird wiederhergestellt. Wenn Sie jetzt "
        "schließen, bleibt er womöglich ohne Firmware oder ohne seine Konfiguration (die Sicherungsdateien enthalten "
        "sie). Trotzdem schließen?"},
    Text {"Configuration saved to %1", "Konfiguration gesichert in %1"},
    Text {"Logo saved to %1", "Logo gesichert in %1"},
    Text {"bossac is still flashing the controller. Stop it and close?",
        "bossac flasht den Regler noch. Anhalten und schließen?"},
    // Registers by name, and the words around their decoded values.
    // Restoring a backup.
    Text {"%1 cannot be read: %2", "%1 kann nicht gelesen werden: %2"},
    Text {"The file does not hold registers 00 and 03, so it does not say which unit it was saved from.",
        "Die Datei enthält die Register 00 und 03 nicht und sagt daher nicht, von welchem Gerät sie gespeichert "
        "wurde."},
    Text {"The backup is from another unit: its serial number (register 03) is %1, the controller's is %2.",
        "Die Sicherung stammt von einem anderen Gerät: Ihre Seriennummer (Register 03) ist %1, die des Reglers %2."},
    Text {"The backup is from another kind of unit: its device type (register 00) is %1, the controller's is %2.",
        "Die Sicherung stammt von einer anderen Geräteart: Ihr Gerätetyp (Register 00) ist %1, der des Reglers %2."},
    Text {"Device type", "Gerätetyp"},
    Text {"Product configuration", "Produktkonfiguration"},
    Text {"Date code", "Datumscode"},
    Text {"Serial number", "Seriennummer"},
    Text {"Vendor id", "Hersteller-ID"},
    Text {"Vendor name", "Herstellername"},
    Text {"Product name", "Produktname"},
    Text {"Touch limits X", "Touch-Grenzen X"},
    Text {"Touch limits Y", "Touch-Grenzen Y"},
    Text {"Temperature trim C", "Temperaturabgleich C"},
    Text {"Temperature trim B", "Temperaturabgleich B"},
    Text {"Temperature trim A", "Temperaturabgleich A"},
    Text {"Humidity trim", "Feuchteabgleich"},
    Text {"CO2 trim", "CO2-Abgleich"},
    Text {"Filters", "Filter"},
    Text {"More filters", "Weitere Filter"},
    Text {"Field bus", "Feldbus"},
    Text {"Device id", "Geräte-ID"},
    Text {"not interpreted", "nicht ausgewertet"},
    Text {"Temperature", "Temperatur"},
    Text {"Humidity", "Feuchte"},
    Text {"Outside", "Außen"},
    Text {"Floor", "Boden"},
    Text {"Network", "Netzwerk"},
    Text {"address %1", "Adresse %1"},
    Text {"type %1", "Typ %1"},
    Text {"no features", "keine Merkmale"},
    Text {"no value", "kein Wert"},
    Text {"added: %1", "hinzugefügt: %1"},
    Text {"removed: %1", "entfernt: %1"},

    // Firmware update: the read, the image, the restore and its read-back.
    Text {"These registers did not answer the read: %1.", "Diese Register haben beim Lesen nicht geantwortet: %1."},
    Text {"These logo words did not answer the read: %1.", "Diese Logo-Wörter haben beim Lesen nicht geantwortet: %1."},
    Text {"Nothing was changed on the controller.", "Am Regler wurde nichts verändert."},
    Text {"No firmware image was chosen; the controller was left as it is.",
        "Es wurde kein Firmware-Abbild gewählt; der Regler blieb, wie er war."},
    Text {"Firmware image: %1", "Firmware-Abbild: %1"},
    Text {"The saved configuration is in %1", "Die gesicherte Konfiguration liegt in %1"},
    Text {"and the logo in %1", "und das Logo in %1"},
    Text {"Tools > Restore Backup writes them back into the controller.",
        "Tools > Restore Backup schreibt sie in den Regler zurück."},
    Text {"The controller did not confirm %1; nothing was stored.",
        "Der Regler hat %1 nicht bestätigt; es wurde nichts gespeichert."},
    Text {"The controller did not answer after its restart.", "Der Regler hat nach seinem Neustart nicht geantwortet."},
    Text {"Registers that differ from the saved configuration or did not answer: %1.",
        "Register, die von der gesicherten Konfiguration abweichen oder nicht geantwortet haben: %1."},
    Text {"Logo entries that differ or did not answer: %1.",
        "Logo-Einträge, die abweichen oder nicht geantwortet haben: %1."},
    Text {"It has %1 bytes, too few for the vector table a processor program begins with.",
        "Sie hat %1 Bytes, zu wenige für die Vektortabelle, mit der ein Prozessorprogramm beginnt."},
    Text {"It does not begin with a processor vector table: its first word, the initial stack pointer, is %1, "
          "outside the processor's SRAM (%2 to %3).",
        "Sie beginnt nicht mit einer Vektortabelle: Ihr erstes Wort, der Anfangswert des Stapelzeigers, ist %1 und "
        "liegt außerhalb des SRAM des Prozessors (%2 bis %3)."},
    Text {"It does not begin with a processor vector table: its initial stack pointer %1 is not word aligned.",
        "Sie beginnt nicht mit einer Vektortabelle: Ihr Anfangswert des Stapelzeigers %1 liegt nicht auf einer "
        "Wortgrenze."},
    Text {"It does not begin with a processor vector table: its second word, the reset handler, is %1, an even "
          "address, which is not Thumb code.",
        "Sie beginnt nicht mit einer Vektortabelle: Ihr zweites Wort, die Reset-Routine, ist %1, eine gerade "
        "Adresse und damit kein Thumb-Code."},
    Text {"It does not begin with a processor vector table: its reset handler %1 points outside the image, which "
          "lies from %2 to %3 in the flash.",
        "Sie beginnt nicht mit einer Vektortabelle: Ihre Reset-Routine %1 zeigt aus dem Abbild hinaus, das im Flash "
        "von %2 bis %3 liegt."},
    Text {"Lock write-protects the flash after writing: before the controller can be flashed again, every region "
          "must be unlocked (a run without Lock does that first). Flash with Lock?",
        "Lock schützt den Flash nach dem Schreiben vor dem Überschreiben: Bevor der Regler wieder geflasht werden "
        "kann, muss jeder Bereich entsperrt werden (ein Lauf ohne Lock tut das zuerst). Mit Lock flashen?"},
    Text {"Security sets the processor's security bit: from then on nothing can read or verify its flash, not even "
          "bossac, and only erasing the whole chip clears the bit again. Flash with Security?",
        "Security setzt das Sicherheitsbit des Prozessors: Danach kann nichts mehr seinen Flash lesen oder prüfen, "
        "auch bossac nicht, und nur das Löschen des ganzen Chips setzt das Bit zurück. Mit Security flashen?"},
    Text {"No boot loader answered: press Put Device into SAMBA Mode first, or power-cycle a SAM3N controller.",
        "Kein Bootloader hat geantwortet: Drücken Sie zuerst Put Device into SAMBA Mode, oder schalten Sie einen "
        "SAM3N-Regler aus und wieder ein."},
    Text {"%1 is not firmware for this controller. %2 Nothing was flashed.",
        "%1 ist keine Firmware für diesen Regler. %2 Es wurde nichts geflasht."},
    // Comparing configurations, the load preview and a file shown alone.
    Text {"Compare...", "Vergleichen..."},
    Text {"Compare", "Vergleichen"},
    Text {"The controller", "Der Regler"},
    Text {"A second file:", "Eine zweite Datei:"},
    Text {"Differences only", "Nur Unterschiede"},
    Text {"Choose...", "Auswählen..."},
    Text {"File:", "Datei:"},
    Text {"Compare with:", "Vergleichen mit:"},
    Text {"Copy", "Kopieren"},
    Text {"Export CSV...", "CSV exportieren..."},
    Text {"Close", "Schließen"},
    Text {"Choose the file to compare.", "Wählen Sie die zu vergleichende Datei."},
    Text {"Reading the controller on %1...", "Der Regler an %1 wird gelesen..."},
    Text {"The controller on %1 did not answer.", "Der Regler an %1 hat nicht geantwortet."},
    Text {"Controller", "Regler"},
    Text {"File", "Datei"},
    Text {"Register", "Register"},
    Text {"Name", "Name"},
    Text {"Value", "Wert"},
    Text {"Decoded", "Bedeutung"},
    Text {"The two are equal.", "Die beiden sind gleich."},
    Text {"%1 registers or fields differ.", "%1 Register oder Felder unterscheiden sich."},
    Text {"Loading %1 changes these registers of the controller; %2 of the registers it writes keep the value they "
          "have.",
        "Das Laden von %1 ändert diese Register des Reglers; %2 der geschriebenen Register behalten ihren Wert."},
    Text {"Write %1 registers to the controller?", "%1 Register in den Regler schreiben?"},
    Text {"S/N %1, device type %2", "Seriennr. %1, Gerätetyp %2"},
    Text {"The two come from different controllers: first %1; second %2.",
        "Die beiden stammen von verschiedenen Reglern: erster %1; zweiter %2."},
    Text {"its index is not 0 to 255 or its value not eight upper-case hexadecimal digits",
        "ihr Index liegt nicht zwischen 0 und 255 oder ihr Wert besteht nicht aus acht hexadezimalen Ziffern in "
        "Großbuchstaben"},
    // Tools > Fleet: many controllers at once.
    Text {"Fleet", "Mehrere Regler"},
    Text {"Browse...", "Durchsuchen..."},
    Text {"Start", "Starten"},
    Text {"Save Report", "Bericht speichern"},
    Text {"Port", "Schnittstelle"},
    Text {"Serial Number", "Seriennummer"},
    Text {"Product", "Produkt"},
    Text {"Firmware", "Firmware"},
    Text {"Progress", "Fortschritt"},
    Text {"Outcome", "Ergebnis"},
    Text {"in use by this window", "von diesem Fenster belegt"},
    Text {"Identify", "Identifizieren"},
    Text {"Save to a folder, one file per serial number", "In einen Ordner speichern, eine Datei je Seriennummer"},
    Text {"Load one file into every controller", "Eine Datei in jeden Regler laden"},
    Text {"Load from a folder, one file per serial number", "Aus einem Ordner laden, eine Datei je Seriennummer"},
    Text {"Firmware Update", "Firmware-Update"},
    Text {"Profile from a profile file", "Profil aus einer Profildatei"},
    Text {"Folder", "Ordner"},
    Text {"File", "Datei"},
    Text {"Check the ports to work on.", "Haken Sie die Schnittstellen an, an denen gearbeitet werden soll."},
    Text {"Choose the file or folder first.", "Wählen Sie zuerst die Datei oder den Ordner."},
    Text {
        "%1 on %2 controllers at once. Do you want to continue?", "%1 an %2 Reglern zugleich. Möchten Sie fortfahren?"},
    Text {"Working on %1 controllers...", "Arbeite an %1 Reglern..."},
    Text {"Done: every controller succeeded.", "Fertig: Bei jedem Regler erfolgreich."},
    Text {"Done: %1 of %2 controllers failed.", "Fertig: Bei %1 von %2 Reglern fehlgeschlagen."},
    // The commissioning journal.
    Text {"line %1 of the journal is damaged (%2) and was skipped",
        "Zeile %1 des Journals ist beschädigt (%2) und wurde übersprungen"},
    Text {"no complete JSON object", "kein vollständiges JSON-Objekt"},
    Text {"no time or no job", "keine Zeit oder kein Auftrag"},
    Text {"The journal folder %1 cannot be created.", "Der Ordner %1 für das Journal kann nicht angelegt werden."},
    Text {"The journal %1 cannot be opened: %2", "Das Journal %1 kann nicht geöffnet werden: %2"},
    Text {"The journal %1 cannot be written: %2", "Das Journal %1 kann nicht geschrieben werden: %2"},
    Text {"The journal %1 cannot be flushed to the disk: %2",
        "Das Journal %1 kann nicht auf den Datenträger geschrieben werden: %2"},
    Text {"The journal %1 cannot be read: %2", "Das Journal %1 kann nicht gelesen werden: %2"},
    Text {"Time", "Zeit"},
    Text {"Program", "Programm"},
    Text {"Serial", "Seriennummer"},
    Text {"Job", "Auftrag"},
    Text {"Files", "Dateien"},
    Text {"Backups", "Sicherungen"},
    Text {"Registers", "Register"},
    Text {"Message", "Meldung"},
    Text {"The controller confirmed the command.", "Der Regler hat den Befehl bestätigt."},
    Text {"Configuration saved.", "Konfiguration gespeichert."},
    Text {"%1 was not written: %2", "%1 wurde nicht geschrieben: %2"},
    Text {"The controller did not answer after the restart.", "Der Regler hat nach dem Neustart nicht geantwortet."},
    Text {"Register 01 reads %1 after the restart, not the profile's %2.",
        "Register 01 enthält nach dem Neustart %1, nicht den Wert %2 des Profils."},
    Text {"Profile %1 (%2), register 01 %3.", "Profil %1 (%2), Register 01 %3."},
    Text {"Sent to the CO2 sensor: %1", "An den CO2-Sensor gesendet: %1"},
    Text {"The update did not finish.", "Die Aktualisierung wurde nicht abgeschlossen."},
    Text {"The registers or the logo could not be read; nothing was changed.",
        "Die Register oder das Logo konnten nicht gelesen werden; es wurde nichts geändert."},
    Text {"No firmware image was chosen; nothing was changed.",
        "Es wurde kein Firmware-Abbild gewählt; es wurde nichts geändert."},
    Text {"The backup could not be written; nothing was changed.",
        "Die Sicherung konnte nicht geschrieben werden; es wurde nichts geändert."},
    Text {"bossac could not be started.", "bossac konnte nicht gestartet werden."},
    Text {"The firmware image was refused; nothing was changed.",
        "Das Firmware-Abbild wurde abgelehnt; es wurde nichts geändert."},
    Text {"The boot loader did not answer.", "Der Bootloader hat nicht geantwortet."},
    Text {"bossac failed or was stopped.", "bossac ist fehlgeschlagen oder wurde angehalten."},
    Text {"The controller did not come back after flashing.",
        "Der Regler hat sich nach dem Flashen nicht zurückgemeldet."},
    Text {"The configuration did not read back as saved.",
        "Die Konfiguration wurde nicht so zurückgelesen, wie sie gesichert war."},
    Text {"Firmware updated; every configuration register and the logo read back as saved.",
        "Firmware aktualisiert; alle Konfigurationsregister und das Logo wurden wie gesichert zurückgelesen."},
    Text {"Journal", "Journal"},
    Text {"Reload", "Neu laden"},
    Text {"Export CSV...", "Als CSV exportieren..."},
    Text {"Close", "Schließen"},
    Text {"Serial:", "Seriennummer:"},
    Text {"Serial number, e.g. K-1234", "Seriennummer, z. B. K-1234"},
    Text {"The journal could not be exported to %1: %2", "Das Journal konnte nicht nach %1 exportiert werden: %2"},
    // The CO2 sensor page.
    Text {"Calibrate the CO2 sensor to the ambient concentration now?\n\nThe sensor takes its present reading to "
          "be the ambient concentration (%1 ppm) from then on.",
        "Den CO2-Sensor jetzt auf die Umgebungskonzentration kalibrieren?\n\nDer Sensor setzt seinen jetzigen "
        "Messwert von da an der Umgebungskonzentration (%1 ppm) gleich."},
    Text {"Filters", "Filter"},
    Text {"Field bus", "Feldbus"},
    Text {"The restore was cancelled; nothing was written.",
        "Die Wiederherstellung wurde abgebrochen; nichts wurde geschrieben."},
    Text {"Nothing was written.", "Nichts wurde geschrieben."},
    Text {"The restore was stopped before it had finished.",
        "Die Wiederherstellung wurde angehalten, bevor sie fertig war."},
    Text {"The controller did not answer; nothing was written.",
        "Der Regler hat nicht geantwortet; nichts wurde geschrieben."},
    Text {"The controller did not answer the read of registers %1; nothing was written.",
        "Der Regler hat auf das Lesen der Register %1 nicht geantwortet; nichts wurde geschrieben."},
    Text {"The controller did not confirm the write of register %1; the restore stopped there without storing "
          "(\":SP#\"). Registers not written: %2. Restore again to complete it.",
        "Der Regler hat das Schreiben von Register %1 nicht bestätigt; die Wiederherstellung hat dort ohne Speichern "
        "(\":SP#\") angehalten. Nicht geschriebene Register: %2. Stellen Sie erneut wieder her, um sie zu "
        "vervollständigen."},
    Text {"The controller did not confirm the write of logo entry %1; the restore stopped there without storing "
          "(\":SP#\"). Restore again to complete it.",
        "Der Regler hat das Schreiben von Logo-Eintrag %1 nicht bestätigt; die Wiederherstellung hat dort ohne "
        "Speichern (\":SP#\") angehalten. Stellen Sie erneut wieder her, um sie zu vervollständigen."},
    Text {"The controller did not confirm \":SP#\": it runs with the restored values but may not have stored them. It "
          "was not restarted; restore again.",
        "Der Regler hat \":SP#\" nicht bestätigt: Er arbeitet mit den wiederhergestellten Werten, hat sie aber "
        "vielleicht nicht gespeichert. Er wurde nicht neu gestartet; stellen Sie erneut wieder her."},
    Text {"The controller did not answer after its restart (\":SR#\"); what it stored was not checked.",
        "Der Regler hat nach seinem Neustart (\":SR#\") nicht geantwortet; was er gespeichert hat, wurde nicht "
        "geprüft."},
    Text {"Restore verified: %1 registers and %2 logo entries read back as written.",
        "Wiederherstellung geprüft: %1 Register und %2 Logo-Einträge wurden wie geschrieben zurückgelesen."},
    Text {"Registers that read back other than written or did not answer: %1.",
        "Register, die anders als geschrieben zurückgelesen wurden oder nicht antworteten: %1."},
    Text {"Logo entries that read back other than written or did not answer: %1.",
        "Logo-Einträge, die anders als geschrieben zurückgelesen wurden oder nicht antworteten: %1."},
    Text {"Reading the controller", "Der Regler wird gelesen"},
    Text {"Check the changes and confirm", "Prüfen Sie die Änderungen und bestätigen Sie"},
    Text {"Writing registers", "Register werden geschrieben"},
    Text {"Writing the logo", "Das Logo wird geschrieben"},
    Text {"Storing (\":SP#\")", "Speichern (\":SP#\")"},
    Text {"Restarting the controller (\":SR#\")", "Neustart des Reglers (\":SR#\")"},
    Text {"Reading back what was written", "Das Geschriebene wird zurückgelesen"},
    Text {"Restore complete: everything written reads back as in the backup.",
        "Wiederherstellung abgeschlossen: Alles Geschriebene wurde wie in der Sicherung zurückgelesen."},
    Text {"Choose...", "Auswählen..."},
    Text {"The backup is from another unit", "Die Sicherung stammt von einem anderen Gerät"},
    Text {"Restore", "Wiederherstellen"},
    Text {"Close", "Schließen"},
    Text {"Restore Backup", "Sicherung wiederherstellen"},
    Text {"Restore Backup...", "Sicherung wiederherstellen..."},
    Text {"No logo is written", "Es wird kein Logo geschrieben"},
    Text {"Register", "Register"},
    Text {"Name", "Name"},
    Text {"Controller", "Regler"},
    Text {"Backup", "Sicherung"},
    Text {"Configuration", "Konfiguration"},
    Text {"Logo", "Logo"},
    Text {"Restore writes %1 registers (%2 of them change, listed above)%3, stores them (\":SP#\"), restarts the "
          "controller (\":SR#\") and reads everything back.",
        "Die Wiederherstellung schreibt %1 Register (%2 davon ändern sich, oben aufgeführt)%3, speichert sie "
        "(\":SP#\"), startet den Regler neu (\":SR#\") und liest alles zurück."},
    Text {" and %1 logo entries", " und %1 Logo-Einträge"},
    Text {
        "The unit's own registers %1 are not written.", "Die eigenen Register %1 des Geräts werden nicht geschrieben."},
    Text {"The file does not hold registers %1; they are not written.",
        "Die Datei enthält die Register %1 nicht; sie werden nicht geschrieben."},
    Text {"Choose the backup to write into the controller.",
        "Wählen Sie die Sicherung, die in den Regler geschrieben werden soll."},
    Text {"Write the backup into the controller? Its configuration is replaced by the backup's.",
        "Die Sicherung in den Regler schreiben? Seine Konfiguration wird durch die der Sicherung ersetzt."},
    Text {"The backup is being written. If you close now, the controller may be left with part of it. Close anyway?",
        "Die Sicherung wird geschrieben. Wenn Sie jetzt schließen, bleibt im Regler vielleicht nur ein Teil davon. "
        "Trotzdem schließen?"},
    Text {"Restore the newest backup of this unit, %1? (No chooses another file.)",
        "Die neueste Sicherung dieses Geräts wiederherstellen, %1? (Nein wählt eine andere Datei.)"},
    Text {"The controller answers: no earlier update left it in its boot loader. Nothing was changed; update it "
          "without a backup to resume from.",
        "Der Regler antwortet: Kein früheres Update hat ihn in seinem Bootloader gelassen. Es wurde nichts geändert; "
        "aktualisieren Sie ihn ohne eine Sicherung zum Fortsetzen."},
    Text {"Its boot loader did not answer either.", "Sein Bootloader hat auch nicht geantwortet."},
    Text {"The controller does not answer, but its boot loader does: an earlier update did not finish.",
        "Der Regler antwortet nicht, aber sein Bootloader: Ein früheres Update wurde nicht beendet."},
    Text {"Flash a firmware image and then restore a backup?",
        "Ein Firmware-Abbild flashen und dann eine Sicherung wiederherstellen?"},
    Text {"Nothing was flashed.", "Es wurde nichts geflasht."},
    Text {"No backup was chosen; nothing was flashed.", "Es wurde keine Sicherung gewählt; es wurde nichts geflasht."},
    Text {"No firmware image was chosen; nothing was flashed.",
        "Es wurde kein Firmware-Abbild gewählt; es wurde nichts geflasht."},
    Text {"Resuming with the backup %1 and the image %2", "Fortsetzen mit der Sicherung %1 und dem Abbild %2"},
    Text {"The controller answers, but its registers differ from the backup. Write the backup into it again now?",
        "Der Regler antwortet, aber seine Register weichen von der Sicherung ab. Die Sicherung jetzt erneut "
        "hineinschreiben?"},
    Text {"%1 does not hold register %2: the controller cannot be read before flashing, so the backup must hold every "
          "register.",
        "%1 enthält Register %2 nicht: Der Regler kann vor dem Flashen nicht gelesen werden, daher muss die Sicherung "
        "jedes Register enthalten."},
    Text {"The logo file holds %1 of the 128 entries 00 to 7F; a restore writes the whole logo.",
        "Die Logo-Datei enthält %1 der 128 Einträge 00 bis 7F; eine Wiederherstellung schreibt das ganze Logo."},
    Text {"The restore stopped there; restore again to complete it.",
        "Die Wiederherstellung hat dort angehalten; stellen Sie erneut wieder her, um sie zu vervollständigen."},
};

// Returns the one English-to-German hash, building it from kGerman on the first call. Both
// translate and sourceTexts go through here, so whichever of them runs first pays the cost of the
// build. Every later call gets the same table back without rebuilding it.
const QHash<QString, QString> &germanTexts()
{
    // A function-local static set by an immediately invoked lambda is constructed exactly once.
    // C++ makes that first construction thread-safe, so concurrent first calls to translate from
    // several threads still build only one table. Because the object is const once built, later
    // lookups only read it.
    static const QHash<QString, QString> table = [] {
        // Filled locally and then handed back as the static's value, so the static is never seen
        // half-filled.
        QHash<QString, QString> hash;
        // Walks the pairs in array order. QHash::insert replaces the value of a key that is
        // already present, so when an English text appears more than once the later pair wins. For
        // example, "Export CSV..." is first paired with "CSV exportieren..." and later with "Als
        // CSV exportieren...", and the table ends up holding "Als CSV exportieren...". Repeated
        // pairs with identical German, such as "Close" or "Temperature", leave a single entry
        // unchanged.
        for (const Text &text : kGerman)
            hash.insert(QString::fromUtf8(text.english), QString::fromUtf8(text.german));
        // The finished hash becomes the static's value. From here on the table has one entry per
        // distinct English text.
        return hash;
    }();
    // The reference is to the static itself, which stays valid until the program ends. Callers
    // must not keep it past static destruction, and they can only read through it.
    return table;
}

} // namespace

// Passes the parent on to QTranslator, so the usual QObject ownership applies and a parent deletes
// the translator with itself. The object holds no state of its own: every instance answers from
// the same shared table.
AddedTextsTranslator::AddedTextsTranslator(QObject *parent)
    : QTranslator(parent)
{ }

// Qt calls this for each string it translates, passing context, source text, disambiguation and
// count. Only the source text is used, so one English text gets the same German in every context
// and for every count. "Close" therefore becomes "Schließen" in any window, and singular and
// plural wordings are chosen by which English text the caller passes, such as "1 register
// written..." versus "%1 registers written...".
QString AddedTextsTranslator::translate(const char *, const char *sourceText, const char *, int) const
{
    // A null source text gets the same answer as an unknown one, an empty string, so nothing is
    // read through the null pointer.
    if (!sourceText)
        return {};
    // The incoming text is decoded as UTF-8, the same way the keys were, so non-ASCII keys match.
    // QHash::value returns a default-constructed, empty QString for a missing key, and Qt then
    // treats the string as untranslated by this translator: it tries other installed translators
    // or falls back to the source text. The match is exact and case-sensitive, so "Humdity" and
    // "Humidity" are looked up as different keys.
    return germanTexts().value(QString::fromUtf8(sourceText));
}

// Lists every English text that has a German entry, for example so that other code can check which
// strings this translator covers. The call may be the first use of the table and so trigger its
// one-time build.
QList<QString> AddedTextsTranslator::sourceTexts()
{
    // keys() returns a copy with one element per distinct key, so an English text repeated in
    // kGerman appears only once. The order follows QHash iteration, which is not the array order
    // and need not stay the same from one run to the next. Sort the list if a stable order is
    // needed.
    return germanTexts().keys();
}
