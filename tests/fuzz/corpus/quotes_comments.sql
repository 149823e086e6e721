select 'it''s :x', "a:b" from t -- :c it's
where d = :d /* ?e */;
