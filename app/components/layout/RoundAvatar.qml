import QtQuick
import QtQuick.Shapes
import Nimbrel.App

// A round picture with a fallback initial. The corners outside the circle are
// painted in `backdrop` (the colour behind the avatar), which keeps it free of
// extra graphics modules.
Item {
    id: avatar
    objectName: "roundAvatar"
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Avatar")

    property url source
    property string initial: "U"
    property color backdrop: "transparent"
    property color fallbackColor: Theme.current.avatarFill
    property color fallbackTextColor: Theme.current.onAvatarFill
    // The picture is on screen (loaded); otherwise the initial is.
    readonly property bool showsImage: picture.status === Image.Ready

    implicitWidth: 36
    implicitHeight: 36

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: avatar.fallbackColor
        visible: !avatar.showsImage
    }
    Text {
        objectName: "avatarInitial"
        anchors.centerIn: parent
        visible: !avatar.showsImage
        text: avatar.initial
        color: avatar.fallbackTextColor
        font.family: Theme.current.textFontFamily
        font.pixelSize: Math.round(avatar.height * 0.42)
        font.weight: Font.DemiBold
    }
    Image {
        id: picture
        objectName: "avatarImage"
        anchors.fill: parent
        source: avatar.source
        sourceSize.width: width * 2
        sourceSize.height: height * 2
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
        visible: avatar.showsImage
    }
    Shape {
        anchors.fill: parent
        visible: avatar.showsImage
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            fillColor: avatar.backdrop
            strokeColor: "transparent"
            fillRule: ShapePath.OddEvenFill
            startX: -1; startY: -1
            PathLine { x: avatar.width + 1; y: -1 }
            PathLine { x: avatar.width + 1; y: avatar.height + 1 }
            PathLine { x: -1; y: avatar.height + 1 }
            PathLine { x: -1; y: -1 }
            PathAngleArc {
                centerX: avatar.width / 2; centerY: avatar.height / 2
                radiusX: avatar.width / 2; radiusY: avatar.height / 2
                startAngle: 0; sweepAngle: 360
                moveToStart: true
            }
        }
    }
}
