import QtQuick
import QtQuick.Controls.Basic
import Nimbrel.App

// The frame around every signed-in page.
Rectangle {
    id: layout
    objectName: "appLayout"
    color: Theme.current.isDark ? "black" : "white"

    StackView {
        id: content
        objectName: "layoutStack"
        anchors.fill: parent
    }
    Component.onCompleted: content.replace(null, Qt.resolvedUrl(AppRouter.pageName + ".qml"), { routeParams: AppRouter.params }, StackView.Immediate)
}
