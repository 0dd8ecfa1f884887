import QtQuick
import Nimbrel.App

// A small spaced capital label of an access badge ("VISITOR").
Text {
    property themeData look: Theme.light

    color: look.mutedForeground
    font.family: look.textFontFamily
    font.pixelSize: 10
    font.weight: Font.Bold
    font.letterSpacing: 1.5
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
