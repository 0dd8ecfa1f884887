import QtQuick
import Nimbrel.App

// A small open circle turning while something is being sent or loaded.
//   ProgressCircle { color: Theme.current.onAccent; visible: controller.isSaving }
Canvas {
    id: circle

    // The stroke; a button sets its own text colour.
    property color color: Theme.current.buttonForeground

    implicitWidth: 20
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight

    Accessible.role: Accessible.Animation
    Accessible.name: qsTr("Working")

    onColorChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        ctx.strokeStyle = circle.color
        ctx.lineWidth = 2.5
        ctx.lineCap = "round"
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, width / 2 - 2, 0, Math.PI * 1.5)
        ctx.stroke()
    }

    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: circle.visible
    }
}
