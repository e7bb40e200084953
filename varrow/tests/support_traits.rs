//! The support traits that generated code calls, used exactly the way the
//! generated implementations use them: imported without a name, called with
//! method syntax on field places, on references from `match` bindings and
//! `.as_ref()?`, and through boxes. A wrong resolution shows up either as a
//! build failure here or as the wrong object coming back.

#![deny(warnings)]

use std::error::Error;
use std::fmt::{self, Display};
use std::path::{Path, PathBuf};
use std::ptr;

/// A leaf error: no source of its own.
#[derive(Debug)]
struct Leaf(&'static str);

impl Display for Leaf {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "leaf {}", self.0)
    }
}

impl Error for Leaf {}

/// The source of `err`, which must be a `Leaf`; returns its text.
fn leaf_source(err: &dyn Error) -> &'static str {
    let source = err.source().expect("a source");
    match source.downcast_ref::<Leaf>() {
        Some(leaf) => leaf.0,
        None => panic!("source is not the Leaf itself: {source}"),
    }
}

mod as_dyn_error {
    use super::*;

    macro_rules! error_with_source {
        // `$get` is the expression the generated source method returns.
        ($name:ident $(<$lt:lifetime>)? { $($field:ident: $ty:ty),* } => |$this:ident| $get:expr) => {
            #[derive(Debug)]
            struct $name $(<$lt>)? { $($field: $ty),* }

            impl $(<$lt>)? Display for $name $(<$lt>)? {
                fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
                    f.write_str(stringify!($name))
                }
            }

            impl $(<$lt>)? Error for $name $(<$lt>)? {
                fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {
                    use varrow::__private::AsDynError as _;
                    let $this = self;
                    $get
                }
            }
        };
    }

    error_with_source!(Plain { inner: Leaf } => |this| ::core::option::Option::Some(this.inner.as_dyn_error()));
    error_with_source!(Optional { inner: Option<Leaf> } => |this| ::core::option::Option::Some(this.inner.as_ref()?.as_dyn_error()));
    error_with_source!(BorrowedField<'a> { inner: &'a Leaf } => |this| ::core::option::Option::Some(this.inner.as_dyn_error()));
    error_with_source!(BoxedSendSync { source: Box<dyn Error + Send + Sync + 'static> } => |this| ::core::option::Option::Some(this.source.as_dyn_error()));
    error_with_source!(BoxedSend { source: Box<dyn Error + Send + 'static> } => |this| ::core::option::Option::Some(this.source.as_dyn_error()));
    error_with_source!(BoxedSync { source: Box<dyn Error + Sync + 'static> } => |this| ::core::option::Option::Some(this.source.as_dyn_error()));
    error_with_source!(BoxedDyn { source: Box<dyn Error + 'static> } => |this| ::core::option::Option::Some(this.source.as_dyn_error()));
    error_with_source!(OptionalBoxed { source: Option<Box<dyn Error + Send + Sync + 'static>> } => |this| ::core::option::Option::Some(this.source.as_ref()?.as_dyn_error()));

    #[test]
    fn field_places_and_references_resolve_to_the_source_itself() {
        assert_eq!(leaf_source(&Plain { inner: Leaf("plain") }), "plain");

        assert_eq!(leaf_source(&Optional { inner: Some(Leaf("some")) }), "some");
        assert!(Optional { inner: None }.source().is_none());

        let leaf = Leaf("borrowed");
        assert_eq!(leaf_source(&BorrowedField { inner: &leaf }), "borrowed");
    }

    #[test]
    fn boxed_trait_objects_deref_to_the_boxed_error() {
        assert_eq!(leaf_source(&BoxedSendSync { source: Box::new(Leaf("ss")) }), "ss");
        assert_eq!(leaf_source(&BoxedSend { source: Box::new(Leaf("s")) }), "s");
        assert_eq!(leaf_source(&BoxedSync { source: Box::new(Leaf("y")) }), "y");
        assert_eq!(leaf_source(&BoxedDyn { source: Box::new(Leaf("d")) }), "d");
        assert_eq!(leaf_source(&OptionalBoxed { source: Some(Box::new(Leaf("ob"))) }), "ob");
        assert!(OptionalBoxed { source: None }.source().is_none());
    }

    /// An enum's source method: the `match` bindings are references.
    #[derive(Debug)]
    enum Either {
        Direct(Leaf),
        Optional(Option<Leaf>),
        Boxed { source: Box<dyn Error + Send + Sync> },
        Nothing,
    }

    impl Display for Either {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str("either")
        }
    }

    impl Error for Either {
        fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {
            use varrow::__private::AsDynError as _;
            #[allow(deprecated)]
            match self {
                Either::Direct { 0: source, .. } => {
                    ::core::option::Option::Some(source.as_dyn_error())
                }
                Either::Optional { 0: source, .. } => {
                    ::core::option::Option::Some(source.as_ref()?.as_dyn_error())
                }
                Either::Boxed { source, .. } => ::core::option::Option::Some(source.as_dyn_error()),
                Either::Nothing => ::core::option::Option::None,
            }
        }
    }

    #[test]
    fn match_bindings_resolve_to_the_source_itself() {
        assert_eq!(leaf_source(&Either::Direct(Leaf("direct"))), "direct");
        assert_eq!(leaf_source(&Either::Optional(Some(Leaf("opt")))), "opt");
        assert!(Either::Optional(None).source().is_none());
        assert_eq!(leaf_source(&Either::Boxed { source: Box::new(Leaf("boxed")) }), "boxed");
        assert!(Either::Nothing.source().is_none());
    }

    /// A generic source field, bounded the way the derive bounds it.
    #[derive(Debug)]
    struct Generic<T> {
        inner: T,
    }

    impl<T: Display> Display for Generic<T> {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            write!(f, "generic over {}", self.inner)
        }
    }

    impl<T> Error for Generic<T>
    where
        T: std::error::Error + 'static,
        Self: ::core::fmt::Debug + ::core::fmt::Display,
    {
        fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {
            use varrow::__private::AsDynError as _;
            ::core::option::Option::Some(self.inner.as_dyn_error())
        }
    }

    #[test]
    fn generic_source_field() {
        assert_eq!(leaf_source(&Generic { inner: Leaf("generic") }), "generic");
        // A source that has a source of its own: only the first link is taken.
        let outer = Generic { inner: Plain { inner: Leaf("nested") } };
        let plain = outer.source().unwrap();
        assert!(plain.downcast_ref::<Plain>().is_some());
        assert_eq!(leaf_source(plain), "nested");
    }

    /// `#[error(transparent)]` over a type parameter: only `T: Error` is
    /// required, not `'static`.
    #[derive(Debug)]
    struct Transparent<T>(T);

    impl<T> Display for Transparent<T>
    where
        T: ::core::fmt::Display,
    {
        fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
            ::core::fmt::Display::fmt(&self.0, __formatter)
        }
    }

    impl<T> Error for Transparent<T>
    where
        T: std::error::Error,
        Self: ::core::fmt::Debug + ::core::fmt::Display,
    {
        fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {
            use varrow::__private::AsDynError as _;
            std::error::Error::source(self.0.as_dyn_error())
        }
    }

    /// An error that borrows: not `'static`, so only the trait's lifetime
    /// parameter lets a transparent wrapper view it as `dyn Error + 'a`.
    #[derive(Debug)]
    struct Borrowing<'a> {
        text: &'a str,
        cause: Leaf,
    }

    impl Display for Borrowing<'_> {
        fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
            write!(f, "borrowing {}", self.text)
        }
    }

    impl Error for Borrowing<'_> {
        fn source(&self) -> Option<&(dyn Error + 'static)> {
            Some(&self.cause)
        }
    }

    #[derive(Debug)]
    struct TransparentBorrowing<'a>(Borrowing<'a>);

    impl Display for TransparentBorrowing<'_> {
        fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
            ::core::fmt::Display::fmt(&self.0, __formatter)
        }
    }

    impl<'a> Error for TransparentBorrowing<'a> {
        fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {
            use varrow::__private::AsDynError as _;
            std::error::Error::source(self.0.as_dyn_error())
        }
    }

    #[derive(Debug)]
    struct TransparentBoxed(Box<dyn Error + Send + Sync>);

    impl Display for TransparentBoxed {
        fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
            ::core::fmt::Display::fmt(&self.0, __formatter)
        }
    }

    impl Error for TransparentBoxed {
        fn source(&self) -> ::core::option::Option<&(dyn std::error::Error + 'static)> {
            use varrow::__private::AsDynError as _;
            std::error::Error::source(self.0.as_dyn_error())
        }
    }

    #[test]
    fn transparent_fields_forward_the_source_of_the_field() {
        // The wrapper's source is the field's source, not the field.
        let wrapped = Transparent(Plain { inner: Leaf("through") });
        assert_eq!(wrapped.to_string(), "Plain");
        assert_eq!(leaf_source(&wrapped), "through");
        assert!(Transparent(Leaf("no source")).source().is_none());

        let text = String::from("local");
        let borrowed = TransparentBorrowing(Borrowing { text: &text, cause: Leaf("cause") });
        assert_eq!(borrowed.to_string(), "borrowing local");
        assert_eq!(leaf_source(&borrowed), "cause");

        let boxed = TransparentBoxed(Box::new(Plain { inner: Leaf("in box") }));
        assert_eq!(leaf_source(&boxed), "in box");
    }
}

mod as_display {
    use super::*;
    use varrow::__private::AsDisplay as _;

    #[test]
    fn displayable_fields_come_back_as_the_reference_itself() {
        // A `u32` field: the binding is `&u32`.
        let code: u32 = 255;
        let b: &u32 = &code;
        let back: &u32 = b.as_display();
        assert!(ptr::eq(back, b));
        assert_eq!(format!("{x} {x:#x} {x:o}", x = b.as_display()), "255 0xff 377");

        // A `&u32` field: the binding is `&&u32`; the result is the inner
        // reference, so the hex form is still there.
        let field: &u32 = &code;
        let b: &&u32 = &field;
        let back: &u32 = b.as_display();
        assert!(ptr::eq(back, field));
        assert_eq!(format!("{x} {x:#x}", x = b.as_display()), "255 0xff");

        // `String` and `&str` fields.
        let owned = String::from("owned");
        let b: &String = &owned;
        let back: &String = b.as_display();
        assert!(ptr::eq(back, b));
        assert_eq!(
            format!("[{x}] [{x:>7}] [{x:?}]", x = b.as_display()),
            "[owned] [  owned] [\"owned\"]"
        );

        let field: &str = "slice";
        let b: &&str = &field;
        let back: &str = b.as_display();
        assert!(ptr::eq(back, field));
        assert_eq!(format!("{x}", x = b.as_display()), "slice");

        // A float keeps its precision and exponent forms.
        let b: &f64 = &1500.0;
        assert_eq!(format!("{x:.1} {x:e}", x = b.as_display()), "1500.0 1.5e3");
    }

    fn show_generic<T: Display>(b: &T) -> String {
        format!("<{x}>", x = b.as_display())
    }

    #[test]
    fn generic_and_unsized_fields() {
        assert_eq!(show_generic(&Leaf("g")), "<leaf g>");
        assert_eq!(show_generic(&&&7u8), "<7>");

        // A `Box<dyn Display>` field: the binding is `&Box<dyn Display>`.
        let boxed: Box<dyn Display> = Box::new(Leaf("boxed"));
        #[allow(clippy::borrowed_box)]
        let b: &Box<dyn Display> = &boxed;
        assert_eq!(format!("{x}", x = b.as_display()), "leaf boxed");
    }

    #[test]
    fn paths_are_shown_through_display() {
        let path_buf = PathBuf::from("/etc/app.toml");
        let path: &Path = Path::new("dir/file.txt");

        // A `PathBuf` field (binding `&PathBuf`) and a `&PathBuf` field
        // (binding `&&PathBuf`).
        let b: &PathBuf = &path_buf;
        assert_eq!(format!("{x}", x = b.as_display()), "/etc/app.toml");
        let field: &PathBuf = &path_buf;
        let b: &&PathBuf = &field;
        assert_eq!(format!("{x}", x = b.as_display()), "/etc/app.toml");

        // A `&Path` field (binding `&&Path`), and a `&Path` binding.
        let b: &&Path = &path;
        assert_eq!(format!("{x}", x = b.as_display()), "dir/file.txt");
        let b: &Path = path;
        assert_eq!(format!("{x:>14}|", x = b.as_display()), "  dir/file.txt|");
    }

    /// A display implementation shaped like the generated one: destructure
    /// `self`, then name each field once as an argument.
    #[derive(Debug)]
    enum Problem<'a> {
        Read { path: PathBuf, code: u32 },
        Key(&'a str, String, &'a Path),
    }

    impl Display for Problem<'_> {
        // Generated bindings of positional fields are `_0`, `_1`, ...
        #[allow(clippy::just_underscores_and_digits)]
        fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
            use varrow::__private::AsDisplay as _;
            #[allow(unused_variables, deprecated)]
            match self {
                Problem::Read { path, code } => ::core::write!(
                    __formatter,
                    "cannot read {path}: code {code} ({code:#06x})",
                    path = path.as_display(),
                    code = code.as_display(),
                ),
                Problem::Key(_0, _1, _2) => ::core::write!(
                    __formatter,
                    "{_0}: unknown key `{_1}` in {_2}",
                    _0 = _0.as_display(),
                    _1 = _1.as_display(),
                    _2 = _2.as_display(),
                ),
            }
        }
    }

    #[test]
    fn generated_shape_display_body() {
        let read = Problem::Read { path: PathBuf::from("a/b"), code: 42 };
        assert_eq!(read.to_string(), "cannot read a/b: code 42 (0x002a)");
        let key = Problem::Key("line 3", "colour".into(), Path::new("app.toml"));
        assert_eq!(key.to_string(), "line 3: unknown key `colour` in app.toml");
    }
}
