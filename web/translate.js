// The page's own texts in its reader's language: the catalogue made from po/<language>.po at
// build time (catalogues.js), chosen by the browser's languages. The HTML's texts are
// translated where they stand; page.js asks tr() and trn() for the texts it writes. The PC's
// screen and bio.tab are the program's own and never pass through here.
'use strict';

(() => {
  const catalogues = self.biorhythmCatalogues || {};

  // The first of the reader's languages that the page has: "ru-RU" takes "ru"; English, the
  // texts' own language, takes none.
  function choose(languages) {
    for (const tag of languages) {
      const lower = String(tag).toLowerCase();
      const primary = lower.split('-')[0];
      if (primary === 'en') return null;
      for (const name of [lower.replace('-', '_'), primary]) {
        if (Object.prototype.hasOwnProperty.call(catalogues, name)) return name;
      }
    }
    return null;
  }

  const wanted = navigator.languages && navigator.languages.length
    ? navigator.languages : [navigator.language || 'en'];
  const language = choose(wanted);
  const catalogue = language ? catalogues[language] : null;
  // The catalogue's own plural rule (its Plural-Forms), a C expression that is JavaScript too.
  // eslint-disable-next-line no-new-func
  const pluralIndex = catalogue ? new Function('n', `return Number(${catalogue.plural});`)
    : (n) => (n === 1 ? 0 : 1);

  function tr(text) {
    const translated = catalogue && catalogue.messages[text];
    return typeof translated === 'string' && translated ? translated : text;
  }

  function trn(one, many, count) {
    const forms = catalogue && catalogue.messages[one];
    if (Array.isArray(forms)) {
      const form = forms[pluralIndex(count)];
      if (form) return form;
    }
    return count === 1 ? one : many;
  }

  // A text's {name} places filled in from `values`.
  function fill(text, values) {
    return text.replace(/\{(\w+)\}/g, (place, name) => (name in values ? String(values[name]) : place));
  }

  // The HTML's texts and labels (data-empty: what the style sheet shows in an empty box),
  // looked up with their blanks collapsed as the extraction for
  // the catalogue collapses them (scripts/page-messages.py).
  const attributes = ['aria-label', 'title', 'alt', 'placeholder', 'data-empty'];
  const skipped = new Set(['SCRIPT', 'STYLE', 'PRE', 'CODE', 'KBD', 'CANVAS', 'NOSCRIPT']);
  const collapse = (text) => text.replace(/\s+/g, ' ').trim();

  function translateAttributes(element) {
    for (const name of attributes) {
      const value = element.getAttribute(name);
      if (value) element.setAttribute(name, tr(collapse(value)));
    }
  }

  // A skipped element's labels are the page's; what it holds is not.
  function translateTree(root) {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
      acceptNode(node) {
        if (node.nodeType !== Node.ELEMENT_NODE) return NodeFilter.FILTER_ACCEPT;
        translateAttributes(node);
        return skipped.has(node.nodeName) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
      },
    });
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // translate="no": names of keys, the same in every language; their labels are spoken.
      if (node.nodeType !== Node.TEXT_NODE || node.parentElement.closest('[translate="no"]')) {
        continue;
      }
      const text = collapse(node.nodeValue);
      const translated = text && tr(text);
      if (translated && translated !== text) node.nodeValue = translated;
    }
  }

  document.documentElement.lang = language ? language.replace('_', '-') : 'en';
  if (catalogue) {
    document.title = tr(collapse(document.title));
    translateTree(document.body);
  }

  window.biorhythmText = { language: document.documentElement.lang, tr, trn, fill };
})();
