#[derive(Debug, varrow::Error)]
#[error("read failed")]
pub struct E<'a> {
    #[source]
    cause: Cow<'a, str>,
}