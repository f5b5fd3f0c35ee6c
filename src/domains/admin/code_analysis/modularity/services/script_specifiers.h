#pragma once
// The module specifiers a JavaScript or TypeScript text imports, read from its
// tokens as a parser sees them: comments, strings, template literals and
// regular expressions are skipped as wholes, so a "require(" inside one names
// nothing, and a statement may run over any number of lines.
//
// TypeScript ("typescript"): `import … from 'x'`, `import 'x'`,
// `export … from 'x'` (type-only forms too), `import('x')` (a call or an
// import type) and `import a = require('x')`. A plain require call is not read.
//
// JavaScript ("javascript") is first sorted by the first module construct in
// the text: an import or export statement or an import call makes an ES module,
// of which the TypeScript forms above are read (without the `= require` one);
// a require call or an assignment to `module.exports` or `exports` makes a
// CommonJS module, of which every `require('x')` call is read (a template
// literal argument gives its raw text up to its first substitution). An AMD
// module (`define([…], …)`, `require([…], …)`) gives nothing.
//
// A specifier stands in single or double quotes; escapes are undone. A call
// whose first argument is more than one literal (`require('./' + name)`)
// names nothing.
#include <string>
#include <string_view>
#include <vector>

namespace halvo::modularity {

// The specifiers of `text`, in text order, one per import statement or call.
std::vector<std::string> script_specifiers(std::string_view text, std::string_view language);

}  // namespace halvo::modularity
