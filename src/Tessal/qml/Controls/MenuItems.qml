import QtQml

// The items and submenus that a SafeMenu makes when it first opens (its `lazyItems`),
// in their order; an Instantiator among them places its own items.
QtObject {
    default property list<QtObject> items
}
