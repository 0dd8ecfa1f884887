import QtQuick
import QtQuick.Shapes
import Nimbrel.App

// One face of an access badge, without its content: a rounded card with a
// soft diagonal gradient, two faint triangles in the upper corners and a
// solid bar along the bottom edge, in the light or the dark look.
//   AccessBadgeFrame { width: 400; height: 462; look: Theme.dark; Text { … } }
Item {
    id: frame

    // A face reads out as one group; the faces name it ("Back of the access ticket").
    Accessible.role: Accessible.Grouping
    Accessible.name: "Access ticket"

    property themeData look: Theme.light
    property real radius: 16
    // The corner triangles' legs.
    property real triangle: 120
    readonly property real barHeight: 6
    // Where the bar's upper edge meets the rounded corners.
    readonly property real barInset: radius - Math.sqrt(radius * radius - (radius - barHeight) * (radius - barHeight))
    default property alias content: inside.data

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4

        ShapePath {
            strokeColor: frame.look.border
            strokeWidth: 1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: frame.width
                y2: frame.height
                GradientStop {
                    position: 0
                    color: frame.look.badgeGradientStart
                }
                GradientStop {
                    position: 1
                    color: frame.look.badgeGradientEnd
                }
            }
            startX: frame.radius
            startY: 0
            PathLine { x: frame.width - frame.radius; y: 0 }
            PathArc { x: frame.width; y: frame.radius; radiusX: frame.radius; radiusY: frame.radius }
            PathLine { x: frame.width; y: frame.height - frame.radius }
            PathArc { x: frame.width - frame.radius; y: frame.height; radiusX: frame.radius; radiusY: frame.radius }
            PathLine { x: frame.radius; y: frame.height }
            PathArc { x: 0; y: frame.height - frame.radius; radiusX: frame.radius; radiusY: frame.radius }
            PathLine { x: 0; y: frame.radius }
            PathArc { x: frame.radius; y: 0; radiusX: frame.radius; radiusY: frame.radius }
        }

        // The faint triangles of the upper corners.
        ShapePath {
            strokeColor: "transparent"
            fillColor: Theme.withAlpha(frame.look.foreground, 0.04)
            startX: 0
            startY: frame.radius
            PathArc { x: frame.radius; y: 0; radiusX: frame.radius; radiusY: frame.radius }
            PathLine { x: frame.triangle; y: 0 }
            PathLine { x: 0; y: frame.triangle }
            PathLine { x: 0; y: frame.radius }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: Theme.withAlpha(frame.look.foreground, 0.04)
            startX: frame.width - frame.triangle
            startY: 0
            PathLine { x: frame.width - frame.radius; y: 0 }
            PathArc { x: frame.width; y: frame.radius; radiusX: frame.radius; radiusY: frame.radius }
            PathLine { x: frame.width; y: frame.triangle }
            PathLine { x: frame.width - frame.triangle; y: 0 }
        }

        // The bar along the bottom edge, rounded with the card.
        ShapePath {
            strokeColor: "transparent"
            fillColor: frame.look.accent
            startX: frame.barInset
            startY: frame.height - frame.barHeight
            PathLine { x: frame.width - frame.barInset; y: frame.height - frame.barHeight }
            PathArc { x: frame.width - frame.radius; y: frame.height; radiusX: frame.radius; radiusY: frame.radius }
            PathLine { x: frame.radius; y: frame.height }
            PathArc { x: frame.barInset; y: frame.height - frame.barHeight; radiusX: frame.radius; radiusY: frame.radius }
        }
    }

    Item {
        id: inside
        anchors.fill: parent
    }
}
