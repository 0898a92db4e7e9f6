import QtQml.Models

// The tabs as a list model that changes in place: a tab keeps its row (and the view
// built for it) while other tabs come, go or are renamed. Rows hold tabID, kind and title.
ListModel {
    // `items` are {id, kind, title}, in order.
    function sync(items) {
        for (let row = count - 1; row >= 0; --row) {
            const id = get(row).tabID
            if (!items.some(item => item.id === id))
                remove(row)
        }
        for (let index = 0; index < items.length; ++index) {
            const item = items[index]
            let found = -1
            for (let row = index; row < count; ++row)
                if (get(row).tabID === item.id) {
                    found = row
                    break
                }
            if (found < 0) {
                insert(index, { tabID: item.id, kind: item.kind, title: item.title })
                continue
            }
            if (found !== index)
                move(found, index, 1)
            if (get(index).title !== item.title)
                setProperty(index, "title", item.title)
            if (get(index).kind !== item.kind)
                setProperty(index, "kind", item.kind)
        }
    }
}
