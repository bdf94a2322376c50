pragma Singleton
import QtQml
import Bridge

// How views read texts: text: Tr.t(key), Tr.format(key, [a, b]), Tr.message(vm.someMessage).
// Each function reads `language`, so every binding that calls one is re-evaluated in place
// when the interface language changes. Missing keys show the key itself.
QtObject {
    readonly property int language: LocalizationService.language

    function t(key) {
        language;
        return LocalizationService.get(key);
    }

    function format(key, args) {
        language;
        return LocalizationService.format(key, args === undefined ? [] : args);
    }

    // A LocalizedMessage value handed out by a view model.
    function message(value) {
        language;
        return LocalizationService.translate(value);
    }

    // The shared bindable text of a key, for option lists built in QML.
    function binding(key) {
        return LocalizationService.binding(key);
    }
}
