pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// Shows the routed sheets (DrawerService) over the whole window, one above
// the other, and tells the service when the user dismissed one. Each sheet
// shows its kind's content, or only the grey "… ID is required" when its id
// argument is missing.
Item {
    id: host
    objectName: "drawerHost"

    // Open sheets by id.
    property var sheets: ({})

    Connections {
        target: DrawerService
        function onSheetOpened(id, spec) {
            const sheet = sheetComponent.createObject(host, { sheetId: id, spec: spec })
            host.sheets[id] = sheet
        }
        function onSheetClosed(id) {
            const sheet = host.sheets[id]
            if (!sheet)
                return
            delete host.sheets[id]
            sheet.close()
        }
    }

    Component {
        id: sheetComponent

        BottomSheet {
            id: routedSheet
            objectName: "routedSheet"
            anchors.fill: parent

            property int sheetId
            property var spec: ({})
            readonly property string drawerType: spec.type || ""

            openFraction: spec.openFraction
            minFraction: spec.minFraction
            maxFraction: spec.maxFraction

            onDismissedByUser: {
                delete host.sheets[sheetId]
                DrawerService.sheetDismissed(sheetId)
            }
            onClosed: destroy()
            Component.onCompleted: open()

            Item {
                anchors.fill: parent

                Text {
                    objectName: "drawerMissingId"
                    visible: !routedSheet.spec.hasId
                    anchors.centerIn: parent
                    text: routedSheet.spec.missingIdText || ""
                    font.family: Theme.current.textFontFamily
                    font.pixelSize: 16
                    color: Theme.current.textFaint
                }

                Loader {
                    id: contentLoader
                    objectName: "drawerContentLoader"
                    anchors.fill: parent
                    active: routedSheet.spec.hasId === true
                    onLoaded: {
                        item.itemId = routedSheet.spec.itemId
                        item.drawerType = routedSheet.drawerType
                        item.contentName = routedSheet.spec.contentName
                        item.sheet = routedSheet
                        // The content's close control: close, then the base route.
                        item.close.connect(() => DrawerService.closeAndReturn(routedSheet.drawerType))
                    }
                    Component.onCompleted: if (active) setSource(routedSheet.spec.contentUrl)
                }
            }
        }
    }
}
