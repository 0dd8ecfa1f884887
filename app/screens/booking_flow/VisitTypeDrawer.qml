pragma ComponentBehavior: Bound

import QtQuick
import Nimbrel.App

// The wizard's visit step: a short tour or a full day.
StepSheet {
    id: step
    objectName: "visitTypeDrawer"
    Accessible.role: Accessible.Dialog
    Accessible.name: title

    signal selected(string value)

    title: "Select Visit Type"
    subtitle: "Choose the type of visit experience"
    showBack: true
    footerText: "Next"
    footerEnabled: controller.selected !== ""
    onFooterClicked: step.selected(controller.selected)

    VisitTypeDrawerController {
        id: controller
        objectName: "visitTypeController"
    }

    Repeater {
        model: controller.cards
        delegate: ChoiceCard {
            required property var modelData
            objectName: "visitCard_" + modelData.value
            symbol: modelData.icon
            title: modelData.title
            detail: modelData.duration
            secondDetail: modelData.description
            selected: controller.selected === modelData.value
            onChosen: controller.choose(modelData.value)
        }
    }
}
