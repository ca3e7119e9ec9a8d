"""Kavrel as the accessibility bus shows it: the application and every node under it."""
import pyatspi


def kavrel_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kavrel":
            return app
    return None


def descendants(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child)
