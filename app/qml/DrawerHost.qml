import QtQuick
import Nimbrel.App

// Hosts the routed sheets over the whole window.
Item {
    id: host
    objectName: "drawerHost"
}
